// program_test.h - what the saver's tests share: sessions of the saver
// program (optionally with faults armed as it starts), the settings file,
// and a look at the screen.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/internal/surface.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "saver/saver.h"
#include "resources/resource.h"

namespace progtest {

// Cases of a table print as their name (bring it in with `using progtest::operator<<;`).
template <typename T>
auto operator<<(std::ostream& os, const T& c) -> decltype(c.name, os) {
    return os << c.name;
}

// Runs inside the program's task right before SaverMain: after the
// platform was reset for the session, so armed faults stay armed.
inline std::function<void(HINSTANCE)>& BeforeEntry() {
    static std::function<void(HINSTANCE)> f;
    return f;
}

inline INT PASCAL EntryWithSetUp(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show) {
    if (BeforeEntry()) BeforeEntry()(instance);
    return SaverMain(instance, previous, commandLine, show);
}

// The saver's own image with the set-up entry in front of SaverMain.
inline const plat::ModuleImage& SaverImage() {
    static plat::ModuleImage image = [] {
        plat::ModuleImage copy = plat::ProgramImage();
        copy.entry = &EntryWithSetUp;
        return copy;
    }();
    return image;
}

inline plat::SessionOptions Options(const std::string& commandLine, int width = 640, int height = 480) {
    plat::SessionOptions o;
    o.commandLine = commandLine;
    o.screenWidth = width;
    o.screenHeight = height;
    return o;
}

inline void ArmAtStart(plat::kernel::Fault fault, int atUse = 1, int code = 0, bool every = false) {
    auto previous = BeforeEntry();
    BeforeEntry() = [=](HINSTANCE instance) {
        if (previous) previous(instance);
        plat::kernel::FaultPlan plan;
        plan.atUse = atUse;
        plan.code = code;
        plan.every = every;
        plat::kernel::ArmFault(fault, plan);
    };
}

inline std::string IniPath(const plat::Session& s) { return s.WindowsDir() + "/control.ini"; }

inline void WriteIni(const plat::Session& s, const std::string& text) {
    std::ofstream(IniPath(s), std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The help file the installation ships, copied into the session's Windows
// directory (an installed program finds it among its own files).
inline std::string ShippedHelpFile() { return ReadFile(TESSALY_SOURCE_DIR "/dist/control.hlp"); }
inline void WriteHelpFile(const plat::Session& s, const std::string& text) {
    std::ofstream(s.WindowsDir() + "/control.hlp", std::ios::binary) << text;
}

// The value of key in section, as the settings file holds it; "<absent>"
// when there is none.  Sections and keys match ignoring case.
inline std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
    auto lower = [](std::string s) {
        for (auto& c : s) c = (char)std::tolower((unsigned char)c);
        return s;
    };
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
        return s.substr(i);
    };
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line[0] == '[') {
            inSection = lower(line) == "[" + lower(section) + "]";
            continue;
        }
        size_t eq = line.find('=');
        if (inSection && eq != std::string::npos && lower(trim(line.substr(0, eq))) == lower(key))
            return trim(line.substr(eq + 1));
    }
    return "<absent>";
}

inline std::string SavedValue(const plat::Session& s, const std::string& section, const std::string& key) {
    return IniValue(ReadFile(IniPath(s)), section, key);
}

// The scrambled form of a typed password, as it is stored.
inline std::string Scrambled(std::string plain) {
    char buffer[64] = {};
    plain.copy(buffer, sizeof buffer - 1);
    ScramblePassword(buffer);
    return buffer;
}

// Bounding box of every pixel of the screen that is not black.
inline plat::Rect LitBox(const plat::Surface& screen) {
    plat::Rect box{screen.width, screen.height, 0, 0};
    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++)
            if (screen.at(x, y) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Window facts read inside the program's task.
inline bool Visible(plat::Session& s, HWND hwnd) {
    bool v = false;
    s.Call([&] { v = IsWindowVisible(hwnd) != 0; });
    return v;
}

inline std::string TextOf(plat::Session& s, HWND hwnd) {
    char buffer[256] = {};
    s.Call([&] { GetWindowText(hwnd, buffer, sizeof buffer); });
    return buffer;
}

inline HWND Item(plat::Session& s, HWND dlg, int id) {
    HWND h = 0;
    s.Call([&] { h = GetDlgItem(dlg, id); });
    return h;
}

inline bool Enabled(plat::Session& s, HWND dlg, int id) {
    bool e = false;
    s.Call([&] { e = IsWindowEnabled(GetDlgItem(dlg, id)) != 0; });
    return e;
}

inline std::string ItemText(plat::Session& s, HWND dlg, int id) {
    char buffer[256] = {};
    s.Call([&] { GetDlgItemText(dlg, id, buffer, sizeof buffer); });
    return buffer;
}

// The default push button's id, by DM_GETDEFID.
inline int DefaultId(plat::Session& s, HWND dlg) {
    LRESULT r = 0;
    s.Call([&] { r = SendMessage(dlg, DM_GETDEFID, 0, 0); });
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

inline std::string ActiveCaption(plat::Session& s) { return TextOf(s, s.ActiveWindow()); }

// Runs the tessaly executable with a headless script; returns its exit status.
inline int RunTessaly(const std::string& args, const std::string& windowsDir, const std::string& script,
                      const std::string& extraEnv = "") {
    char scriptPath[] = "/tmp/tessaly-script-XXXXXX";
    int fd = mkstemp(scriptPath);
    if (fd < 0) return -1;
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    std::string cmd = "TESSALY_DISPLAY=headless TESSALY_WINDIR='" + windowsDir + "' TESSALY_SCRIPT='" +
                      scriptPath + "' " + extraEnv + " '" TESSALY_EXE "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    std::remove(scriptPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string MakeTempDir() {
    char dir[] = "/tmp/tessaly-test-XXXXXX";
    return mkdtemp(dir) ? std::string(dir) : std::string();
}

// The program's static data, where its dialogs keep what they read from
// their edits: the linker's bounds of this executable's .data and .bss.
extern "C" char __data_start[];
extern "C" char _end[];

// Whether these bytes stand anywhere in the program's static data, read
// byte by byte, between the variables too, where AddressSanitizer keeps
// its guard zones.
__attribute__((no_sanitize("address"))) inline bool InStaticData(const std::string& bytes) {
    const size_t n = bytes.size();
    for (const char* p = __data_start; p + n <= _end; ++p) {
        size_t i = 0;
        while (i < n && p[i] == bytes[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace progtest
