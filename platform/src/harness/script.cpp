// script.cpp - the headless script runner (TESSALY_SCRIPT).
//
// One command a line; blank lines and lines starting with '#' are skipped.
// Each command runs once the program waits for input again.  After the last
// one the program gets up to a minute of clock time to exit by itself.
#include <algorithm>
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
#include "../kernel/end_signals.h"
#include "script_commands.h"
#include "session_internal.h"

namespace plat::harness {
namespace {

// Drives a Session from script text. RunScript starts the session if needed, cuts the text into
// lines and passes each command to RunLine, which finds the first word in kCommands, has
// ReadArgument turn the rest into a ScriptValue and calls the entry's run function. A failure
// comes back as false with a reason, which RunScript puts behind the line number before it stops
// with kStatusBadLine. An end signal seen after a command also stops the script, with the signal's
// own status.
constexpr int kStatusWaiting = 124;
constexpr int kStatusBadLine = 125;
constexpr uint32_t kAfterScriptMs = 60000;
// One day, 86400000 ms, which fits a 32-bit long and survives the cast to uint32_t in wait and
// sleep.
constexpr long kMaxMs = 24L * 60 * 60 * 1000;

struct KeyName {
    const char* name;
    int vk;
};
// Letters, digits and F1 to F12 are missing here because ParseKey works them out before it
// searches this table.
constexpr KeyName kKeyNames[] = {
    {"Enter", VK_RETURN}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
    {"Tab", VK_TAB}, {"Space", VK_SPACE}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
    {"Insert", VK_INSERT}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN},
    {"Home", VK_HOME}, {"End", VK_END}, {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT},
    {"Shift", VK_SHIFT}, {"Ctrl", VK_CONTROL}, {"Alt", VK_MENU},
};

// Compares without regard to letter case. The lengths are compared first, so the loop can't run
// past the end of b; the casts are needed because tolower is undefined for negative char values.
bool SameWord(const std::string& a, const char* b) {
    size_t n = a.size();
    if (n != std::char_traits<char>::length(b)) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ParseNumber(const std::string& s, long lo, long hi, long* out) {
    // strtol turns an empty string into 0 with end on the terminator, which would pass the test
    // below as a real number.
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // Text left over, as in "12x", fails here. A number too big for long comes back from strtol as
    // the largest or smallest long, which the callers' bounds shut out. The output is written only
    // on success.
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
        // A plus at either end is not taken as a separator, so s never becomes empty; "shift+"
        // stays whole and then fails as an unknown key.
        if (plus == std::string::npos || plus == 0 || plus + 1 == s.size()) break;
        std::string mod = s.substr(0, plus);
        if (SameWord(mod, "shift")) *mods |= ShiftMod;
        else if (SameWord(mod, "ctrl")) *mods |= CtrlMod;
        else if (SameWord(mod, "alt")) *mods |= AltMod;
        else return false;
        s = s.substr(plus + 1);
    }
    // The virtual-key code of a letter or digit is its upper-case ASCII code, so "a" and "A" both
    // give 0x41. Neither adds shift; that has to be written out.
    if (s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0]))) {
        *vk = std::toupper(static_cast<unsigned char>(s[0]));
        return true;
    }
    // A lone "f" was taken as a letter above. "F10" parses 10 and gives VK_F1 + 9, while "F13" is
    // out of range and falls through to the table, where it finds nothing.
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

// Releases in the reverse order of ModsDown, so the modifiers nest as they do in Session::Key.
void ModsUp(Session& s, unsigned mods) {
    if (mods & AltMod) s.KeyUp(VK_MENU);
    if (mods & ShiftMod) s.KeyUp(VK_SHIFT);
    if (mods & CtrlMod) s.KeyUp(VK_CONTROL);
}

bool WriteFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as they are in the text, and an existing file is replaced.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << text;
    return bool(f);
}

// The rest of the line after the command's name and one blank.
std::string RestOfLine(const std::string& line) {
    // Just one blank is dropped: "type  hi" with two blanks yields " hi", leading blank included.
    // A command with nothing after its name yields an empty string.
    size_t at = line.find_first_not_of(" \t");
    at = line.find_first_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// Blanks inside the text stay, so a file name may contain them.
std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
    return text;
}

// Reads the argument a command takes from its line; false with a reason.
bool ReadArgument(const ScriptCommand& command, const std::string& typed, const std::string& line,
                  const std::vector<std::string>& args, ScriptValue& value, std::string& reason) {
    const ScriptArgument kind = command.argument;
    // Text and File are cut from the raw line, since splitting into args has already lost the
    // blanks. Empty text is accepted, an empty file name is not.
    if (kind == ScriptArgument::Text) {
        value.text = RestOfLine(line);
        return true;
    }
    if (kind == ScriptArgument::File) {
        value.text = Trimmed(RestOfLine(line));
        if (value.text.empty()) reason = "'" + typed + "' needs a file";
        return !value.text.empty();
    }
    const size_t n = kind == ScriptArgument::Point ? 2 : 1;
    if (args.size() != n) {
        reason = "'" + typed + "' takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
        return false;
    }
    switch (kind) {
    case ScriptArgument::Point: {
        long x, y;
        // Coordinates are held to the signed 16-bit range.
        if (!ParseNumber(args[0], -32768, 32767, &x) || !ParseNumber(args[1], -32768, 32767, &y)) {
            reason = "bad coordinates";
            return false;
        }
        value.x = int(x);
        value.y = int(y);
        return true;
    }
    case ScriptArgument::Button:
        if (ParseButton(args[0], &value.button)) return true;
        reason = "unknown button '" + args[0] + "'";
        return false;
    case ScriptArgument::Key:
        if (ParseKey(args[0], &value.vk, &value.mods)) return true;
        reason = "unknown key '" + args[0] + "'";
        return false;
    case ScriptArgument::ControlId:
        // Kept as typed so that "at" can name the control in its message when the active window
        // lacks it.
        value.text = args[0];
        // The range takes a 16-bit id written either way, signed or unsigned, such as -1 or 65535.
        if (ParseNumber(args[0], -32768, 65535, &value.number)) return true;
        reason = "bad control id";
        return false;
    case ScriptArgument::Time:
        if (ParseNumber(args[0], 0, kMaxMs, &value.number)) return true;
        reason = "bad time";
        return false;
    // Text and File have returned above and the other kinds have their own case, so this only
    // closes the switch.
    default:
        return false;
    }
}

// Passes ok through and sets the reason only on failure, which lets a table entry report in one
// expression.
bool Done(bool ok, std::string& reason, const std::string& failure) {
    if (!ok) reason = failure;
    return ok;
}

// Sleeps in real time, but no longer than until an end signal comes.
void SleepUnlessEnded(long ms) {
    // Sleeping in slices lets an end signal cut a long sleep short after about 50 ms; 120 ms is
    // slept as 50, 50 and 20.
    constexpr long kSliceMs = 50;
    for (long slept = 0; slept < ms && !kernel::EndSignal(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, ms - slept)));
}

// RunLine and the ScriptCommands list both read this table, so a new command needs only an entry
// here. Entries ending in ", true" call session methods that return nothing and so can't fail.
constexpr ScriptCommand kCommands[] = {
    {"move", ScriptArgument::Point, "X Y",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Move(v.x, v.y), true; }},
    {"press", ScriptArgument::Button, "B",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Press(v.button), true; }},
    {"release", ScriptArgument::Button, "B",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Release(v.button), true; }},
    {"click", ScriptArgument::Button, "B",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Click(v.button), true; }},
    {"dblclick", ScriptArgument::Button, "B",
     [](Session& s, const ScriptValue& v, std::string&) { return s.DoubleClick(v.button), true; }},
    {"key", ScriptArgument::Key, "K",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Key(v.vk, v.mods), true; }},
    {"keydown", ScriptArgument::Key, "K",
     [](Session& s, const ScriptValue& v, std::string&) {
         // The modifiers go down before the key and stay down with it until a keyup names them;
         // "key" presses and releases everything at once.
         ModsDown(s, v.mods);
         s.KeyDown(v.vk);
         return true;
     }},
    {"keyup", ScriptArgument::Key, "K",
     [](Session& s, const ScriptValue& v, std::string&) {
         s.KeyUp(v.vk);
         ModsUp(s, v.mods);
         return true;
     }},
    {"type", ScriptArgument::Text, "TEXT",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Type(kernel::AnsiFromUtf8(v.text)), true; }},
    {"at", ScriptArgument::ControlId, "ID",
     [](Session& s, const ScriptValue& v, std::string& reason) {
         return Done(s.At(int(v.number)), reason, "the active window has no control " + v.text);
     }},
    {"wait", ScriptArgument::Time, "MS",
     [](Session& s, const ScriptValue& v, std::string&) { return s.Wait(uint32_t(v.number)), true; }},
    // The host's time: on the real clock the program runs meanwhile; the
    // virtual one stands still.
    {"sleep", ScriptArgument::Time, "MS",
     [](Session& s, const ScriptValue& v, std::string&) {
         if (user::clock::IsReal()) s.Wait(uint32_t(v.number));
         else SleepUnlessEnded(v.number);
         return true;
     }},
    {"shot", ScriptArgument::File, "FILE",
     [](Session& s, const ScriptValue& v, std::string& reason) {
         return Done(s.Shot(v.text), reason, "can't write " + v.text);
     }},
    {"windows", ScriptArgument::File, "FILE",
     [](Session& s, const ScriptValue& v, std::string& reason) {
         return Done(WriteFile(v.text, s.WindowsJson()), reason, "can't write " + v.text);
     }},
};

// Carries out one command; false with a reason when it can't.
bool RunLine(Session& s, const std::string& line, std::string& reason) {
    // The line must begin at the command's name, because RestOfLine skips the first word;
    // RunScript has cut the blanks before it.
    std::istringstream in(line);
    std::string typed;
    in >> typed;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    for (const ScriptCommand& command : kCommands) {
        if (!SameWord(typed, command.name)) continue;
        ScriptValue value;
        // The command runs only once its argument has been read, so a bad argument sends no input
        // to the program.
        return ReadArgument(command, typed, line, args, value, reason) && command.run(s, value, reason);
    }
    reason = "unknown command '" + typed + "'";
    return false;
}

}  // namespace

std::span<const ScriptCommand> ScriptCommands() { return kCommands; }

}  // namespace plat::harness

namespace plat {

int RunScript(Session& session, const std::string& scriptText, std::string& error) {
    error.clear();
    // A caller may have started the session already, and its state is then kept.
    if (!session.Started()) session.Start();
    // The program never ran, so no command is tried; error stays empty and the status alone tells
    // of the refusal.
    if (session.Refused()) return session.ExitCode();
    std::istringstream in(scriptText);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments count too, so the number in an error matches the line in the
        // script.
        ++number;
        // getline leaves the carriage return of a CRLF line, which "type" would otherwise pass on
        // as part of its text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string reason;
        if (!harness::RunLine(session, line.substr(first), reason)) {
            error = "script line " + std::to_string(number) + ": " + reason;
            return harness::kStatusBadLine;
        }
        if (kernel::EndSignal()) return kernel::EndSignalStatus();
    }
    if (session.Exited()) return session.ExitCode();
    session.RunUntilExit(harness::kAfterScriptMs);
    // Asked before the end signal, so a program that has exited reports its own code even if a
    // signal came as well.
    if (session.Exited()) return session.ExitCode();
    if (kernel::EndSignal()) return kernel::EndSignalStatus();
    // Tells a program that is idle with no timer to wake it from one that is still busy or waiting
    // on a timer when the 60 s are up.
    if (session.WaitingWithoutTimer())
        error = "the script has ended and the program waits for input";
    else
        error = "the script has ended and the program still runs after " + std::to_string(harness::kAfterScriptMs / 1000) +
                " s";
    return harness::kStatusWaiting;
}

}  // namespace plat
