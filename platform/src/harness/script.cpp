// script.cpp - the headless script runner (TESSALY_SCRIPT).
//
// One command a line; blank lines and lines starting with '#' are skipped.
// Each command runs once the program waits for input again.  After the last
// one the program gets up to a minute of clock time to exit by itself.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../include/tessaly/harness.h"
#include "../user/clock.h"
#include "../kernel/code_page.h"
#include "session_internal.h"

namespace plat {
namespace {

constexpr int kStatusWaiting = 124;
constexpr int kStatusBadLine = 125;
constexpr uint32_t kAfterScriptMs = 60000;
constexpr long kMaxMs = 24L * 60 * 60 * 1000;

struct KeyName {
    const char* name;
    int vk;
};
constexpr KeyName kKeyNames[] = {
    {"Enter", VK_RETURN}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
    {"Tab", VK_TAB}, {"Space", VK_SPACE}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
    {"Insert", VK_INSERT}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN},
    {"Home", VK_HOME}, {"End", VK_END}, {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT},
    {"Shift", VK_SHIFT}, {"Ctrl", VK_CONTROL}, {"Alt", VK_MENU},
};

bool SameWord(const std::string& a, const char* b) {
    size_t n = a.size();
    if (n != std::char_traits<char>::length(b)) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ParseNumber(const std::string& s, long lo, long hi, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ParseButton(const std::string& s, Button* b) {
    if (SameWord(s, "left")) { *b = Button::Left; return true; }
    if (SameWord(s, "right")) { *b = Button::Right; return true; }
    if (SameWord(s, "middle")) { *b = Button::Middle; return true; }
    return false;
}

// "alt+F4", "shift+Tab", "a", "F10": the key and its modifiers.
bool ParseKey(std::string s, int* vk, unsigned* mods) {
    *mods = NoMods;
    for (;;) {
        size_t plus = s.find('+');
        if (plus == std::string::npos || plus == 0 || plus + 1 == s.size()) break;
        std::string mod = s.substr(0, plus);
        if (SameWord(mod, "shift")) *mods |= ShiftMod;
        else if (SameWord(mod, "ctrl")) *mods |= CtrlMod;
        else if (SameWord(mod, "alt")) *mods |= AltMod;
        else return false;
        s = s.substr(plus + 1);
    }
    if (s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0]))) {
        *vk = std::toupper(static_cast<unsigned char>(s[0]));
        return true;
    }
    if ((s[0] == 'F' || s[0] == 'f') && s.size() <= 3) {
        long n;
        if (ParseNumber(s.substr(1), 1, 12, &n)) {
            *vk = VK_F1 + int(n) - 1;
            return true;
        }
    }
    for (const auto& k : kKeyNames) {
        if (SameWord(s, k.name)) {
            *vk = k.vk;
            return true;
        }
    }
    return false;
}

void ModsDown(Session& s, unsigned mods) {
    if (mods & CtrlMod) s.KeyDown(VK_CONTROL);
    if (mods & ShiftMod) s.KeyDown(VK_SHIFT);
    if (mods & AltMod) s.KeyDown(VK_MENU);
}

void ModsUp(Session& s, unsigned mods) {
    if (mods & AltMod) s.KeyUp(VK_MENU);
    if (mods & ShiftMod) s.KeyUp(VK_SHIFT);
    if (mods & CtrlMod) s.KeyUp(VK_CONTROL);
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << text;
    return bool(f);
}

// Carries out one command; false with a reason when it can't.
bool RunLine(Session& s, const std::string& line, std::string& reason) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto want = [&](size_t n) {
        if (args.size() == n) return true;
        reason = "'" + cmd + "' takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
        return false;
    };
    if (SameWord(cmd, "move")) {
        long x, y;
        if (!want(2)) return false;
        if (!ParseNumber(args[0], -32768, 32767, &x) || !ParseNumber(args[1], -32768, 32767, &y)) {
            reason = "bad coordinates";
            return false;
        }
        s.Move(int(x), int(y));
        return true;
    }
    if (SameWord(cmd, "press") || SameWord(cmd, "release") || SameWord(cmd, "click") || SameWord(cmd, "dblclick")) {
        Button b;
        if (!want(1)) return false;
        if (!ParseButton(args[0], &b)) {
            reason = "unknown button '" + args[0] + "'";
            return false;
        }
        if (SameWord(cmd, "press")) s.Press(b);
        else if (SameWord(cmd, "release")) s.Release(b);
        else if (SameWord(cmd, "click")) s.Click(b);
        else s.DoubleClick(b);
        return true;
    }
    if (SameWord(cmd, "key") || SameWord(cmd, "keydown") || SameWord(cmd, "keyup")) {
        int vk;
        unsigned mods;
        if (!want(1)) return false;
        if (!ParseKey(args[0], &vk, &mods)) {
            reason = "unknown key '" + args[0] + "'";
            return false;
        }
        if (SameWord(cmd, "key")) {
            s.Key(vk, mods);
        } else if (SameWord(cmd, "keydown")) {
            ModsDown(s, mods);
            s.KeyDown(vk);
        } else {
            s.KeyUp(vk);
            ModsUp(s, mods);
        }
        return true;
    }
    if (SameWord(cmd, "type")) {
        // The rest of the line after one blank, as it stands.
        size_t at = line.find_first_not_of(" \t");
        at = line.find_first_of(" \t", at);
        std::string text = at == std::string::npos ? std::string() : line.substr(at + 1);
        s.Type(kernel::AnsiFromUtf8(text));
        return true;
    }
    if (SameWord(cmd, "at")) {
        long id;
        if (!want(1)) return false;
        if (!ParseNumber(args[0], -32768, 65535, &id)) {
            reason = "bad control id";
            return false;
        }
        if (!s.At(int(id))) {
            reason = "the active window has no control " + args[0];
            return false;
        }
        return true;
    }
    if (SameWord(cmd, "wait") || SameWord(cmd, "sleep")) {
        long ms;
        if (!want(1)) return false;
        if (!ParseNumber(args[0], 0, kMaxMs, &ms)) {
            reason = "bad time";
            return false;
        }
        if (SameWord(cmd, "wait") || user::clock::IsReal()) s.Wait(uint32_t(ms));
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    }
    if (SameWord(cmd, "shot") || SameWord(cmd, "windows")) {
        size_t at = line.find_first_not_of(" \t");
        at = line.find_first_of(" \t", at);
        std::string path = at == std::string::npos ? std::string() : line.substr(at + 1);
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.front()))) path.erase(0, 1);
        if (path.empty()) {
            reason = "'" + cmd + "' needs a file";
            return false;
        }
        bool ok = SameWord(cmd, "shot") ? s.Shot(path) : WriteFile(path, s.WindowsJson());
        if (!ok) {
            reason = "can't write " + path;
            return false;
        }
        return true;
    }
    reason = "unknown command '" + cmd + "'";
    return false;
}

}  // namespace

int RunScript(Session& session, const std::string& scriptText, std::string& error) {
    error.clear();
    if (!session.Started()) session.Start();
    std::istringstream in(scriptText);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string reason;
        if (!RunLine(session, line.substr(first), reason)) {
            error = "script line " + std::to_string(number) + ": " + reason;
            return kStatusBadLine;
        }
    }
    if (session.Exited()) return session.ExitCode();
    session.RunUntilExit(kAfterScriptMs);
    if (session.Exited()) return session.ExitCode();
    if (session.WaitingWithoutTimer())
        error = "the script has ended and the program waits for input";
    else
        error = "the script has ended and the program still runs after " + std::to_string(kAfterScriptMs / 1000) +
                " s";
    return kStatusWaiting;
}

}  // namespace plat
