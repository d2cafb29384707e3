// probe.h - a small test program for the USER core's tests: a window class
// whose procedure records every message it gets, an entry that runs the
// test's own start-up and then a plain message loop, and a module image
// with a tiny resource script (one password dialog).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"
#include "platform/src/kernel/faults.h"

namespace probe {

constexpr WORD kPasswordDialog = 100;
constexpr WORD kPasswordEdit = 10;

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct State {
    std::vector<Seen> log;
    // Answers a message instead of DefWindowProc when it returns a value.
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
    // The program's start-up, after the classes are registered; returns the
    // exit code to end at once, or nothing to run the message loop.
    std::function<std::optional<INT>(HINSTANCE)> main;
    HINSTANCE instance = 0;
};

inline State& P() {
    static State s;
    return s;
}

inline bool Ignored(UINT m) {
    // Painting and cursor shape are noise for most tests.
    return m == WM_SETCURSOR || m == WM_NCPAINT || m == WM_ERASEBKGND || m == WM_PAINT || m == WM_CTLCOLOR ||
           m == WM_GETTEXT || m == WM_NCHITTEST;
}

inline LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Ignored(message)) P().log.push_back(Seen{hwnd, message, wParam, lParam});
    if (P().answer)
        if (auto r = P().answer(hwnd, message, wParam, lParam)) return *r;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr const char* kClass = "Probe";
constexpr const char* kDblClass = "ProbeDbl";

inline INT PASCAL ProbeMain(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    P().instance = instance;
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDblClass;
    RegisterClass(&wc);
    if (P().main)
        if (auto code = P().main(instance)) return *code;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

inline const plat::ModuleImage& Image() {
    static const char kScript[] =
        "STRINGTABLE\nBEGIN\n    1, \"probe\"\nEND\n"
        "100 DIALOG 10, 10, 120, 40\n"
        "STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION\n"
        "CAPTION \"Password\"\n"
        "BEGIN\n"
        "    CONTROL \"\", 10, \"EDIT\", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD, 4, 4, 100, 12\n"
        "END\n";
    static const plat::ModuleImage image{"PROBE", "probe", &ProbeMain, kScript, nullptr, 0, nullptr, 0};
    return image;
}

inline plat::SessionOptions Options(const std::string& commandLine = "") {
    plat::SessionOptions o;
    o.commandLine = commandLine;
    return o;
}

// A top-level probe window, made inside the program.
inline HWND MakeWindow(DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, int x = 0, int y = 0, int w = 200,
                       int h = 100, HWND parent = 0, const char* cls = kClass) {
    return CreateWindowEx(exStyle, cls, "probe", style, INT(x), INT(y), INT(w), INT(h), parent, 0, P().instance,
                          nullptr);
}

// The messages the log holds since `from`, as numbers (for one window, or all).
inline std::vector<UINT> Messages(size_t from = 0, HWND only = 0) {
    std::vector<UINT> out;
    for (size_t i = from; i < P().log.size(); ++i)
        if (!only || P().log[i].hwnd == only) out.push_back(P().log[i].message);
    return out;
}

inline std::vector<Seen> Of(UINT message, HWND only = 0) {
    std::vector<Seen> out;
    for (const auto& s : P().log)
        if (s.message == message && (!only || s.hwnd == only)) out.push_back(s);
    return out;
}

}  // namespace probe
