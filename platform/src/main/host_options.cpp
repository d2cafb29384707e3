// host_options.cpp - the tessaly executable's own answers (--help,
// --version) and the host's settings: its words and variables read and
// checked in one place, with plain words about those it can't use.
#include "host_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../backend/display_scale.h"
#include "../kernel/environment.h"

#ifndef TESSALY_VERSION
// Only a fallback: a build that defines TESSALY_VERSION itself has its own text printed by
// --version.
#define TESSALY_VERSION "unknown"
#endif

namespace plat::host {
namespace {

constexpr const char* kUsage =
    "Usage: tessaly [WORD ...]\n"
    "       tessaly [/s] -root | -window-id ID\n"
    "       tessaly --service [--status]\n"
    "       tessaly --help | --version\n"
    "\n"
    "Tessaly, a screen saver of the 16-bit desktop era.  The words, joined by\n"
    "single blanks, are the program's command line; the exit status is the\n"
    "program's exit code.\n"
    "\n"
    "Command lines (any letter case):\n"
    "  /s, -s, s       saver mode: cover the screen, start the demo module; a key,\n"
    "                  a button or a mouse move ends it (behind the password\n"
    "                  prompt when password protection is on).  Status 0.\n"
    "  /c, -c, c       the options dialog, owned by the active window.  Status 1.\n"
    "  anything else   the options dialog without owner.  Status 1.\n"
    "\n"
    "A saver host's window (a screen locker's or an X saver daemon's):\n"
    "  -root, -window-id ID, or XSCREENSAVER_WINDOW=ID with no words or /s:\n"
    "                  the saver drawn into that window (the root window for\n"
    "                  -root), taking no input; it ends on SIGTERM.  Status 0.\n"
    "\n"
    "The desktop's screen-saver service:\n"
    "  --service       starts `tessaly /s` once the desktop has been idle for\n"
    "                  ScreenSaveTimeOut seconds (the [windows] section of win.ini\n"
    "                  in the Windows directory; ScreenSaveActive=0 turns it off),\n"
    "                  unless a program keeps it off over D-Bus.  One a session.\n"
    "  --service --status\n"
    "                  what the running service sees.  Status 1 when none runs.\n"
    "\n"
    "Variables:\n"
    "  TESSALY_DISPLAY  headless (an in-memory screen), sdl (a real window) or\n"
    "                   wayland (the saver on a Wayland compositor, its default there)\n"
    "  TESSALY_SCREEN   the screen size, WIDTHxHEIGHT\n"
    "  TESSALY_SCALE    real display: host pixels per pixel, 1 to 8, or auto (from\n"
    "                   the display's dots per inch, else its rows; the default)\n"
    "  TESSALY_WINDIR   the Windows directory, which holds control.ini\n"
    "                   (default $XDG_CONFIG_HOME/tessaly, else ~/.config/tessaly)\n"
    "  TESSALY_ROOT     the folder drive C: stands for (default: the\n"
    "                   installation's folder of modules)\n"
    "  TESSALY_CLOCK    headless: virtual (the default) or real; a real display\n"
    "                   runs on the real clock only\n"
    "  TESSALY_SCRIPT   headless: a file of input commands that drives the run\n"
    "  TESSALY_TRACE    a file that receives one line per message\n"
    "\n"
    "Statuses of the host: 2 a variable, word or file it can't use; 3 the\n"
    "real display or the host's window can't be opened, or was lost; 4 a\n"
    "password-protected saver that can't read its settings or make its prompt\n"
    "ready, before it covers anything; 129 and 130 a saver ended by SIGHUP or\n"
    "SIGINT (SIGTERM ends it with 0); headless, 124 when the script has ended\n"
    "and the program waits, 125 when the script can't be read or one of its\n"
    "lines can't be carried out.\n"
    "\n"
    "See tessaly(1).\n";

constexpr int kMaxScreenSide = 8192;
constexpr int kMinScreenSide = 16;

// argc counts the program's own name, so 2 means exactly one word. "tessaly --help x" has argc 3
// and goes to the program, as does "--HELP", since the comparison minds case.
bool Only(int argc, char** argv, const char* word) { return argc == 2 && std::strcmp(argv[1], word) == 0; }

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool Named(const char* variable) { return !Env(variable).empty(); }

bool Fail(HostProblem& problem, std::string message, int status = kStatusUsage) {
    problem.message = std::move(message);
    problem.status = status;
    return false;
}

bool ParseScreen(const std::string& s, int* w, int* h) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    long a = std::strtol(s.substr(0, x).c_str(), &end, 10);
    if (*end) return false;
    long b = std::strtol(s.substr(x + 1).c_str(), &end, 10);
    if (*end) return false;
    if (a < kMinScreenSide || b < kMinScreenSide || a > kMaxScreenSide || b > kMaxScreenSide) return false;
    *w = int(a);
    *h = int(b);
    return true;
}

// The screen takes the host desktop's size when the command line is a saver
// switch alone, the one text the program runs its saver for ("/s 5" opens
// its options).  Only the size: whether the host window covers the desktop
// follows the window the program shows.
bool ScreenSizedLikeTheDesktop(const std::string& commandLine) {
    std::string word = commandLine;
    for (auto& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    return word == "/s" || word == "-s" || word == "s";
}

// The words, less the host's own, joined by single blanks.
bool ReadCommandLine(int argc, char** argv, HostSettings& settings, HostProblem& problem) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string error;
    if (!backend::TakeHostWindowWords(words, std::getenv("XSCREENSAVER_WINDOW"), settings.hostWindow, error))
        return Fail(problem, error);
    std::string& commandLine = settings.session.commandLine;
    for (size_t i = 0; i < words.size(); ++i) commandLine += (i ? " " : "") + words[i];
    if (settings.hostWindow.wanted)
        settings.session.screenScope =
            Env("DISPLAY") + (settings.hostWindow.root ? " root" : " " + std::to_string(settings.hostWindow.id));
    return true;
}

// A Wayland session is one, whether or not its compositor also runs an X
// server for older programs (DISPLAY set too, as GNOME and KDE do).
bool WaylandSession() { return Named("WAYLAND_DISPLAY") || Env("XDG_SESSION_TYPE") == "wayland"; }

// The display chosen when TESSALY_DISPLAY names none.  The saver in a
// Wayland session gets the Wayland display: only the compositor can keep
// other clients and its own key bindings off the screen, which a cover
// through its X server can't.  Configure mode's window goes through SDL.
std::string DefaultDisplay(HostSettings& settings) {
    const bool saver = ScreenSizedLikeTheDesktop(settings.session.commandLine);
    if (!settings.hostWindow.wanted && !Named("DISPLAY") && !WaylandSession() && !Named("SDL_VIDEODRIVER"))
        return "headless";
#ifdef TESSALY_HAVE_WAYLAND
    if (!settings.hostWindow.wanted && WaylandSession() && !Named("SDL_VIDEODRIVER")) {
#ifdef TESSALY_HAVE_SDL
        if (!saver) return "sdl";
        // The compositor's X server is the way left when the compositor
        // itself can't be reached; it is said that it does not hold.
        if (Named("DISPLAY")) settings.fallback = backend::FindBackend("sdl");
#endif
        return "wayland";
    }
#endif
    (void)saver;
#ifdef TESSALY_HAVE_SDL
    return "sdl";
#else
    settings.notice = "this build has no real display; running headless";
    return "headless";
#endif
}

// Which display a run gets: the one TESSALY_DISPLAY names, else the real one
// when a host display is named (DISPLAY, WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland, or a driver in SDL_VIDEODRIVER) or a host's
// window is to be drawn in, else headless.
bool ChooseDisplay(HostSettings& settings, HostProblem& problem) {
    std::string name = Env("TESSALY_DISPLAY");
    if (!name.empty() && !backend::FindBackend(name))
        return Fail(problem, "TESSALY_DISPLAY must be " + backend::BackendNames() + ", not '" + name + "'");
    if (name.empty()) name = DefaultDisplay(settings);
    if (settings.hostWindow.wanted && name != "sdl")
        return Fail(problem, "a host's window is drawn on the real display; TESSALY_DISPLAY is '" + name + "'");
    settings.display = backend::FindBackend(name);
    return true;
}

// The screen's size and scale, and the clock it runs on.
bool ReadScreen(HostSettings& settings, HostProblem& problem) {
    BackendOptions& backend = settings.backend;
    if (!backend::ParseDisplayScale(Env("TESSALY_SCALE"), &backend.scale))
        return Fail(problem, "TESSALY_SCALE must be 'auto' or a whole number from 1 to " +
                                 std::to_string(backend::kLargestScale) + ", not '" + Env("TESSALY_SCALE") + "'");
    const std::string screen = Env("TESSALY_SCREEN");
    backend.sizeGiven = !screen.empty();
    if (backend.sizeGiven && !ParseScreen(screen, &backend.width, &backend.height))
        return Fail(problem, "TESSALY_SCREEN must be WIDTHxHEIGHT (" + std::to_string(kMinScreenSide) + " to " +
                                 std::to_string(kMaxScreenSide) + " each), not '" + screen + "'");
    backend.desktopSized = ScreenSizedLikeTheDesktop(settings.session.commandLine);
    settings.session.screenWidth = backend.width;
    settings.session.screenHeight = backend.height;

    // A person at a real screen lives on the real clock: the virtual one,
    // which jumps ahead whenever the program waits, would run the saver's
    // timers as fast as they can be served while the person's input comes
    // in real time.
    const std::string clock = Env("TESSALY_CLOCK");
    if (!clock.empty() && clock != "virtual" && clock != "real")
        return Fail(problem, "TESSALY_CLOCK must be 'virtual' or 'real', not '" + clock + "'");
    settings.session.headless = !settings.display->real;
    if (settings.display->real && clock == "virtual")
        return Fail(problem, "TESSALY_CLOCK=virtual is for headless runs; a real display runs on the real clock");
    settings.session.realClock = settings.display->real || clock == "real";
    return true;
}

// The Windows directory, made (private to its user) when it is missing.
bool ReadWindowsDirectory(HostSettings& settings, HostProblem& problem) {
    std::string& dir = settings.session.windowsDir;
    dir = Env("TESSALY_WINDIR");
    if (dir.empty()) dir = kernel::DefaultWindowsDirectory();
    if (dir.empty()) return true;
    if (!std::filesystem::exists(dir)) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return Fail(problem, "can't create the Windows directory " + dir + ": " + ec.message());
        chmod(dir.c_str(), 0700);
    }
    std::string error;
    if (!CheckFolder(dir, error)) return Fail(problem, "the Windows directory: " + error);
    return true;
}

// Drive C:, the trace and the script: what the host was told to use.
bool ReadFiles(HostSettings& settings, HostProblem& problem) {
    SessionOptions& session = settings.session;
    std::string error;
    session.root = Env("TESSALY_ROOT");
    if (!session.root.empty() && !CheckFolder(session.root, error))
        return Fail(problem, "the folder of drive C: (TESSALY_ROOT): " + error);
    if (session.root.empty()) session.root = kernel::DefaultRootDirectory();
    session.tracePath = Env("TESSALY_TRACE");
    if (!session.tracePath.empty() && !CheckWritableFile(session.tracePath, error))
        return Fail(problem, "the trace (TESSALY_TRACE): " + error);
    const std::string scriptPath = Env("TESSALY_SCRIPT");
    if (!scriptPath.empty() && !ReadScriptFile(scriptPath, settings.script, error))
        return Fail(problem, error, kStatusBadScript);
    return true;
}

}  // namespace

bool ReadHostSettings(int argc, char** argv, HostSettings& settings, HostProblem& problem) {
    return ReadCommandLine(argc, argv, settings, problem) && ChooseDisplay(settings, problem) &&
           ReadScreen(settings, problem) && ReadWindowsDirectory(settings, problem) && ReadFiles(settings, problem);
}

// The status comes from flushing stdout, so an answer still buffered that can't be written gives 1
// instead of 0. When the result is false, *status is left untouched.
bool AnswerHostOption(int argc, char** argv, int* status) {
    if (Only(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
    } else if (Only(argc, argv, "--version")) {
        std::printf("tessaly %s\n", TESSALY_VERSION);
    } else {
        return false;
    }
    *status = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
}

// text keeps its old content when the open fails or the path is a folder; after a failed read it
// holds the part read so far.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "can't read the script " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds and only the read would fail, so it is caught here with
    // a plainer reason. fstat asks about the file already open, not about whatever the path names
    // by now.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "the script " + path + " is a folder, not a file";
        return false;
    }
    text.clear();
    char buffer[4096];
    // A short count is not the end, only 0 is: a 5000-byte file typically arrives as 4096, then
    // 904, then 0.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal came before any data was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            // The reason is put together before close, which may change errno.
            error = "can't read the script " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        text.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// stat follows symbolic links, so a link to a folder passes.
bool CheckFolder(const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// A missing file is created empty, readable and writable by its owner at most, and stays behind
// even if the host then stops over a bad script.
bool CheckWritableFile(const std::string& path, std::string& error) {
    // Opened as the trace opens it, but without emptying it: the trace
    // itself starts it afresh.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "can't write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

}  // namespace plat::host
