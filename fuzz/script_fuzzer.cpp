// script_fuzzer.cpp - any text as a headless script, run against a small
// program of the fuzzer's own: a window with an edit control that ends
// with exit code 7 on Escape.
//
// The runner must never crash and must answer with the program's exit
// code, 124 (the program still waits) or 125 (a line it cannot carry out,
// with a message naming the line).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/include/system16.h"
#include "platform/include/tessaly/harness.h"
#include "platform/include/tessaly/module_image.h"

namespace {

constexpr int kExitCode = 7;
constexpr int kEditId = 10;

LRESULT CALLBACK TinyWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(kExitCode);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT PASCAL TinyMain(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = TinyWndProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "TinyFuzzClass";
    if (!RegisterClass(&wc)) return 1;
    HWND hwnd = CreateWindow("TinyFuzzClass", "Tiny", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120, 0, 0,
                             instance, nullptr);
    if (!hwnd) return 2;
    CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 20, hwnd, (HMENU)kEditId, instance,
                 nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (INT)msg.wParam;
}

const plat::ModuleImage kTiny = {
    "TINYFUZZ", "A small program for the script fuzzer", &TinyMain, "", nullptr, 0, nullptr, 0,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "shot" and "windows" write the files a script names: keep them in a
    // folder of our own.
    char pattern[] = "/tmp/tessaly-fuzz-script-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Scripts may name any file to write; a fuzzer only lets them write in
    // its own folder.  "sleep" passes host time, which a fuzzer can't wait for.
    if (text.find('/') != std::string::npos) return 0;
    for (size_t i = 0; i + 5 <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, "sleep", 5) == 0) return 0;

    plat::SessionOptions options;
    options.screenWidth = 320;
    options.screenHeight = 240;
    plat::Session session(kTiny, options);
    std::string error;
    const int status = plat::RunScript(session, text, error);
    const bool known = status == kExitCode || status == 124 || status == 125;
    if (!known || (status == 125 && error.rfind("script line ", 0) != 0) ||
        (status == 124 && error.empty())) {
        std::fprintf(stderr, "script status %d, error '%s'\n", status, error.c_str());
        std::abort();
    }
    return 0;
}
