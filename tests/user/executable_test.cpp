// The tessaly executable run as other tools run it: script statuses, the
// previous-instance rule across two processes, the windows dump; and the
// trace, which never holds a typed password.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "probe.h"

using namespace probe;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string err;
};

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tessaly-user-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs tessaly headless with a script in the given Windows directory.
RunResult Tessaly(const TempDir& dir, const std::string& windir, const std::string& args, const std::string& script) {
    std::string scriptPath = dir / ("script-" + std::to_string(std::rand()) + ".txt");
    WriteAll(scriptPath, script);
    std::string errPath = scriptPath + ".err";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY TESSALY_DISPLAY=headless TESSALY_WINDIR='" + windir +
                      "' TESSALY_SCRIPT='" + scriptPath + "' '" + TESSALY_EXE + "' " + args + " 2>'" + errPath + "'";
    RunResult r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadAll(errPath);
    return r;
}

struct HostRun {
    int status = -1;
    std::string out, err;
};

// Runs tessaly headless with the variables given and nothing of the
// caller's own tessaly variables.
HostRun RunHost(const TempDir& dir, const std::string& env, const std::string& args) {
    const std::string out = dir / "host.out", err = dir / "host.err";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u TESSALY_SCRIPT -u TESSALY_ROOT -u TESSALY_TRACE "
                            "TESSALY_DISPLAY=headless TESSALY_WINDIR='" + (dir / "win") + "' " + env + " '" +
                            TESSALY_EXE + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    HostRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
}

TEST(Executable, HelpAndVersionAreAnsweredByTheHostAndAnythingMoreGoesToTheProgram) {
    TempDir dir;
    const HostRun help = RunHost(dir, "", "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: tessaly", 0), 0u) << help.out;
    for (const char* word : {"/s, -s, s", "/c, -c, c", "TESSALY_DISPLAY", "TESSALY_SCREEN", "TESSALY_WINDIR",
                             "TESSALY_ROOT", "TESSALY_CLOCK", "TESSALY_SCRIPT", "TESSALY_TRACE", "tessaly(1)"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(help.err, "");
    EXPECT_FALSE(fs::exists(dir / "win/control.ini"));   // the program never ran

    const HostRun version = RunHost(dir, "", "--version");
    EXPECT_EQ(version.status, 0);
    unsigned major = 0, minor = 0, patch = 0;
    EXPECT_EQ(std::sscanf(version.out.c_str(), "tessaly %u.%u.%u\n", &major, &minor, &patch), 3) << version.out;

    // Not the only word, or not these words: the program's command line,
    // which opens the options dialog (the run then ends waiting, 124).
    for (const char* args : {"--help me", "--HELP", "-h", "--version --help", "--versions"}) {
        const HostRun r = RunHost(dir, "", args);
        EXPECT_EQ(r.status, 124) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

TEST(Executable, HostInputItCantUseIsAClearErrorWithANonZeroStatus) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    WriteAll(dir / "file", "key Escape\n");
    struct Case {
        std::string env;
        int status;
        const char* says;
    };
    std::vector<Case> cases = {
        {"TESSALY_SCRIPT='" + (dir / "folder") + "'", 125, "is a folder"},
        {"TESSALY_SCRIPT='" + (dir / "missing") + "'", 125, "can't read the script"},
        {"TESSALY_ROOT='" + (dir / "missing") + "'", 2, "TESSALY_ROOT"},
        {"TESSALY_ROOT='" + (dir / "file") + "'", 2, "is not a folder"},
        {"TESSALY_WINDIR='" + (dir / "file") + "'", 2, "Windows directory"},
        {"TESSALY_TRACE='" + (dir / "folder") + "'", 2, "TESSALY_TRACE"},
        {"TESSALY_TRACE='" + (dir / "missing/trace.txt") + "'", 2, "TESSALY_TRACE"},
        {"TESSALY_CLOCK=sometimes", 2, "TESSALY_CLOCK must be"},
        // A real display runs on the real clock: the virtual one is refused
        // before any display is opened (this one names no X server at all).
        {"TESSALY_DISPLAY=sdl DISPLAY=:none TESSALY_CLOCK=virtual", 2, "TESSALY_CLOCK=virtual is for headless runs"},
    };
    if (geteuid() != 0) {   // root reads any file
        WriteAll(dir / "locked", "key Escape\n");
        fs::permissions(dir / "locked", fs::perms::none);
        cases.push_back({"TESSALY_SCRIPT='" + (dir / "locked") + "'", 125, "Permission denied"});
    }
    for (const Case& c : cases) {
        const HostRun r = RunHost(dir, c.env, "/c");
        EXPECT_EQ(r.status, c.status) << c.env << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.env << " gave: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "win/control.ini")) << c.env << ": the program ran";
    }
    // The same folders and files, used the right way round, run the program.
    const HostRun right = RunHost(dir, "TESSALY_SCRIPT='" + (dir / "file") + "' TESSALY_ROOT='" + (dir / "folder") +
                                       "' TESSALY_TRACE='" + (dir / "folder/trace.txt") + "'", "/c");
    EXPECT_EQ(right.status, 1) << right.err;
    EXPECT_TRUE(fs::exists(dir / "win/control.ini"));
    // Either clock headless; the real one on a real display, which then
    // fails only for want of an X server.
    for (const char* clock : {"virtual", "real"}) {
        const HostRun r = RunHost(dir, std::string("TESSALY_CLOCK=") + clock, "/c");
        EXPECT_EQ(r.status, 124) << clock << ": " << r.err;
    }
    const HostRun real = RunHost(dir, "TESSALY_DISPLAY=sdl DISPLAY=:none TESSALY_CLOCK=real", "/c");
    EXPECT_EQ(real.status, 3) << real.err;
}

#if defined(TESSALY_HAVE_WAYLAND) && defined(TESSALY_HAVE_SDL)
// In a Wayland session the saver talks to the compositor, even with an X
// server named too; X is tried only when the compositor can't be reached,
// and said not to hold.  Configure mode keeps SDL.  No compositor is there
// in these runs: which display was tried shows in what fails.
TEST(Executable, TheSaverInAWaylandSessionTakesTheWaylandDisplay) {
    TempDir dir;
    fs::create_directories(dir / "runtime");
    const std::string none = "TESSALY_DISPLAY= XDG_RUNTIME_DIR='" + (dir / "runtime") + "' ";
    struct Case {
        std::string env;
        const char* args;
        const char* says;        // on stderr
        const char* saysNot;     // not on stderr ("" for nothing)
    };
    const Case cases[] = {
        {"WAYLAND_DISPLAY=nowhere", "/s", "can't connect to the Wayland compositor", "X server"},
        {"XDG_SESSION_TYPE=wayland", "/s", "can't connect to the Wayland compositor", "X server"},
        {"WAYLAND_DISPLAY=nowhere DISPLAY=:none", "/s", "covering through its X server instead, which does not hold",
         ""},
        {"WAYLAND_DISPLAY=nowhere", "/c", "can't open the display", "Wayland compositor"},
        {"TESSALY_DISPLAY=wayland WAYLAND_DISPLAY=nowhere DISPLAY=:none", "/s",
         "can't connect to the Wayland compositor", "X server"},
    };
    for (const Case& c : cases) {
        const HostRun r = RunHost(dir, none + c.env, c.args);
        EXPECT_EQ(r.status, 3) << c.env << " " << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.env << " " << c.args << " gave: " << r.err;
        if (*c.saysNot) {
            EXPECT_EQ(r.err.find(c.saysNot), std::string::npos) << c.env << " " << c.args << ": " << r.err;
        }
        EXPECT_FALSE(fs::exists(dir / "win/control.ini")) << c.env << ": the program ran";
    }
}
#endif

TEST(Executable, ABadScriptLineEndsTheRunWith125AndTheLineNumber) {
    TempDir dir;
    struct Case {
        const char* script;
        const char* line;
    };
    for (const Case& c : {Case{"# a comment\n\nmove 1 2\nfly away\n", "script line 4:"},
                          Case{"key NoSuchKey\n", "script line 1:"}, Case{"move 1\n", "script line 1:"},
                          Case{"click sideways\n", "script line 1:"}, Case{"wait soon\n", "script line 1:"},
                          Case{"at 4242\n", "script line 1:"}}) {
        RunResult r = Tessaly(dir, dir / "win", "/c", c.script);
        EXPECT_EQ(r.status, 125) << c.script;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.script << " gave: " << r.err;
    }
}

TEST(Executable, AProgramLeftWaitingEndsWith124AndOneThatExitsGivesItsCode) {
    TempDir dir;
    // The options dialog waits for the user: nothing is due, so the run ends at once.
    auto start = std::chrono::steady_clock::now();
    RunResult waiting = Tessaly(dir, dir / "win", "/c", "windows " + (dir / "w.json") + "\n");
    EXPECT_EQ(waiting.status, 124);
    EXPECT_NE(waiting.err.find("waits for input"), std::string::npos) << waiting.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::string json = ReadAll(dir / "w.json");
    EXPECT_EQ(json.rfind("{\"screen\":{\"width\":640,\"height\":480}", 0), 0u) << json;
    EXPECT_NE(json.find("\"windows\":["), std::string::npos);

    // The saver, woken by a move of more than 3 pixels, ends with 0.
    RunResult woken = Tessaly(dir, dir / "win", "/s", "move 10 10\nmove 100 100\n");
    EXPECT_EQ(woken.status, 0) << woken.err;
}

TEST(Script, AProgramThatNeverWaitsGetsAMinuteOfClockTimeThen124) {
    P().main = [](HINSTANCE) -> std::optional<INT> {
        MSG m;
        for (;;)    // polls for ever and never exits
            if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) && m.message == WM_QUIT) return 0;
    };
    plat::Session s(Image(), Options());
    s.Start();
    std::string error;
    EXPECT_EQ(plat::RunScript(s, "wait 1000\n", error), 124);
    EXPECT_NE(error.find("60 s"), std::string::npos) << error;
    EXPECT_GE(s.Now(), 61000u);
    EXPECT_FALSE(s.Exited());
}

TEST(Script, TypedTextReachesTheProgramAsAnsi) {
    P().main = [](HINSTANCE) -> std::optional<INT> {
        MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
        return std::nullopt;
    };
    P().answer = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CHAR && w == '!') PostQuitMessage(9);
        return std::nullopt;
    };
    plat::Session s(Image(), Options());
    s.Start();
    std::string error;
    // e-acute and the euro sign are in the ANSI set; the snowman is not.
    EXPECT_EQ(plat::RunScript(s, "type \xC3\xA9\xE2\x82\xAC\xE2\x98\x83 x!\n", error), 9) << error;
    std::string typed;
    for (const auto& c : Of(WM_CHAR)) typed += char(c.wParam);
    EXPECT_EQ(typed, "\xE9\x80 x!");
}

TEST(Executable, ASecondCopyRunsAsAPreviousInstanceAcrossProcesses) {
    TempDir dir;
    std::string windir = dir / "win";
    // The first copy keeps the options dialog open for a while.
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        RunResult r = Tessaly(dir, windir, "/c", "sleep 3000\n");
        _exit(r.status);
    }
    // Wait until the first copy has started (its dialog is in the dump).
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // A saver-mode copy now ends at once with 0 and makes no window.
    RunResult second = Tessaly(dir, windir, "/s", "windows " + (dir / "second.json") + "\n");
    EXPECT_EQ(second.status, 0) << second.err;
    std::string json = ReadAll(dir / "second.json");
    EXPECT_NE(json.find("\"windows\":[\n]"), std::string::npos) << json;
    int raw = 0;
    waitpid(first, &raw, 0);
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 124);
    // With the first one gone, a saver runs again.
    RunResult third = Tessaly(dir, windir, "/s", "windows " + (dir / "third.json") + "\nmove 0 0\nmove 50 50\n");
    EXPECT_EQ(third.status, 0);
    EXPECT_NE(ReadAll(dir / "third.json").find("WindowsScreenSaverClass"), std::string::npos);
}

// Two saver starts at the same moment (two idle tools fired by the same
// idle time, say): one of them runs, whichever; never do both refuse and
// leave no saver at all.  Each round starts both from one shell, at once.
TEST(Executable, OfTwoCopiesStartedAtOnceOneRuns) {
    TempDir dir;
    const std::string windir = dir / "win";
    const std::string script = dir / "script.txt";
    // Host time, so that a copy that runs is still running when the other looks.
    WriteAll(script, "sleep 300\n");
    const std::string one = "env -u DISPLAY -u WAYLAND_DISPLAY TESSALY_DISPLAY=headless TESSALY_WINDIR='" + windir +
                            "' TESSALY_SCRIPT='" + script + "' '" + TESSALY_EXE + "' /s 2>/dev/null";
    constexpr int kRounds = 12;
    int neither = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string statuses = dir / "statuses.txt";
        const std::string both = "(" + one + "; echo $? >> '" + statuses + "') & (" + one + "; echo $? >> '" +
                                 statuses + "') & wait";
        std::remove(statuses.c_str());
        ASSERT_EQ(std::system(both.c_str()), 0);
        std::istringstream in(ReadAll(statuses));
        int a = -1, b = -1;
        in >> a >> b;
        // 124: it ran until its script ended; 0: it saw the other and ended at once.
        EXPECT_TRUE(a == 124 || b == 124) << "round " << round << ": " << a << " and " << b;
        neither += a == 0 && b == 0;
    }
    EXPECT_EQ(neither, 0) << "of " << kRounds << " rounds";
}

TEST(Trace, ShowsMessagesButNeverATypedPassword) {
    TempDir dir;
    std::string tracePath = dir / "trace.txt";
    HWND dialog = 0;
    P().main = [&](HINSTANCE instance) -> std::optional<INT> {
        HWND main = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
        dialog = CreateDialog(instance, MAKEINTRESOURCE(kPasswordDialog), main, 0);
        if (dialog) SetFocus(GetDlgItem(dialog, kPasswordEdit));
        return std::nullopt;
    };
    plat::SessionOptions o = Options();
    o.tracePath = tracePath;
    plat::Session s(Image(), o);
    s.Start();
    ASSERT_NE(dialog, 0);
    s.Type("Zq9");
    s.Key('X', plat::ShiftMod);
    std::string json = s.WindowsJson();
    EXPECT_NE(json.find("\"text\":\"****\""), std::string::npos) << json;
    EXPECT_EQ(json.find("Zq9"), std::string::npos);
    std::string trace = ReadAll(tracePath);
    ASSERT_NE(trace.find("dispatched"), std::string::npos);
    ASSERT_NE(trace.find(" WM_CHAR * *"), std::string::npos) << trace;
    // Nothing of the typed keys or characters shows anywhere in the trace.
    for (const char* typed : {" WM_CHAR 005A", " WM_CHAR 0071", " WM_CHAR 0039", " WM_KEYDOWN 005A",
                              " WM_KEYDOWN 0051", " WM_KEYDOWN 0058", " WM_KEYUP 0039"})
        EXPECT_EQ(trace.find(typed), std::string::npos) << typed;
    // Each line: clock, how, window, message, wParam, lParam.
    std::istringstream lines(trace);
    std::string first;
    std::getline(lines, first);
    std::istringstream fields(first);
    std::string t, how, hwnd, name, w, l;
    fields >> t >> how >> hwnd >> name >> w >> l;
    EXPECT_EQ(t, "0");
    EXPECT_EQ(how, "sent");
    EXPECT_EQ(name, "WM_NCCREATE");
    EXPECT_EQ(l.size(), 8u);
}

}  // namespace
