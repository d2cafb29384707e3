// tessaly_main.cpp - the `tessaly` executable: starts the saver as a task
// of the platform, headless (optionally driven by a script) or in a real
// window.
//
//   tessaly [WORD ...]     the words, joined by single blanks, are the
//                          command line; the exit status is the program's.
//   tessaly -root | -window-id ID     (or XSCREENSAVER_WINDOW set)
//                          the saver, drawn into a saver host's window.
//   tessaly --help         the usage, answered here (host_options.cpp);
//   tessaly --version      the program never sees them.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../internal/backend.h"
#include "../backend/backends.h"
#include "../backend/display_scale.h"
#include "../backend/host_window.h"
#include "../kernel/environment.h"
#include "host_options.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"

namespace {

using plat::host::kStatusBadScript;
using plat::host::kStatusUsage;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kMaxScreenSide = 8192;
constexpr int kMinScreenSide = 16;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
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

bool Named(const char* variable) { return !Env(variable).empty(); }

// Which display a run gets: the one TESSALY_DISPLAY names, else the real one
// when a host display is named (DISPLAY, WAYLAND_DISPLAY, or a driver in
// SDL_VIDEODRIVER) or a host's window is to be drawn in, else headless.
// Empty, with a line on stderr, when the choice is not valid.
std::string ChooseDisplay(bool hostWindowWanted) {
    std::string display = Env("TESSALY_DISPLAY");
    if (!display.empty()) {
        if (plat::FindBackend(display)) return display;
        std::fprintf(stderr, "tessaly: TESSALY_DISPLAY must be %s, not '%s'\n", plat::BackendNames().c_str(),
                     display.c_str());
        return "";
    }
    if (!hostWindowWanted && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("SDL_VIDEODRIVER"))
        return "headless";
#ifdef TESSALY_HAVE_SDL
    return "sdl";
#else
    std::fprintf(stderr, "tessaly: this build has no real display; running headless\n");
    return "headless";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (int status = 0; plat::host::AnswerHostOption(argc, argv, &status)) return status;

    std::vector<std::string> words(argv + 1, argv + argc);
    plat::HostWindowRequest hostWindow;
    std::string hostError;
    if (!plat::TakeHostWindowWords(words, std::getenv("XSCREENSAVER_WINDOW"), hostWindow, hostError)) {
        std::fprintf(stderr, "tessaly: %s\n", hostError.c_str());
        return kStatusUsage;
    }
    std::string commandLine;
    for (size_t i = 0; i < words.size(); ++i) commandLine += (i ? " " : "") + words[i];

    plat::SessionOptions options;
    options.commandLine = commandLine;
    if (hostWindow.wanted)
        options.screenScope = Env("DISPLAY") + (hostWindow.root ? " root" : " " + std::to_string(hostWindow.id));

    const std::string display = ChooseDisplay(hostWindow.wanted);
    if (display.empty()) return kStatusUsage;
    if (hostWindow.wanted && display != "sdl") {
        std::fprintf(stderr, "tessaly: a host's window is drawn on the real display; TESSALY_DISPLAY is '%s'\n",
                     display.c_str());
        return kStatusUsage;
    }
    int scale = plat::kScaleAuto;
    if (!plat::ParseDisplayScale(Env("TESSALY_SCALE"), &scale)) {
        std::fprintf(stderr, "tessaly: TESSALY_SCALE must be 'auto' or a whole number from 1 to %d, not '%s'\n",
                     plat::kLargestScale, Env("TESSALY_SCALE").c_str());
        return kStatusUsage;
    }

    std::string screen = Env("TESSALY_SCREEN");
    bool sizeGiven = !screen.empty();
    options.screenWidth = kDefaultWidth;
    options.screenHeight = kDefaultHeight;
    if (sizeGiven && !ParseScreen(screen, &options.screenWidth, &options.screenHeight)) {
        std::fprintf(stderr, "tessaly: TESSALY_SCREEN must be WIDTHxHEIGHT (%d to %d each), not '%s'\n",
                     kMinScreenSide, kMaxScreenSide, screen.c_str());
        return kStatusUsage;
    }

    std::string clock = Env("TESSALY_CLOCK");
    if (!clock.empty() && clock != "virtual" && clock != "real") {
        std::fprintf(stderr, "tessaly: TESSALY_CLOCK must be 'virtual' or 'real', not '%s'\n", clock.c_str());
        return kStatusUsage;
    }

    options.windowsDir = Env("TESSALY_WINDIR");
    if (options.windowsDir.empty()) options.windowsDir = plat::kernel::DefaultWindowsDirectory();
    if (!options.windowsDir.empty() && !std::filesystem::exists(options.windowsDir)) {
        std::error_code ec;
        std::filesystem::create_directories(options.windowsDir, ec);
        if (ec) {
            std::fprintf(stderr, "tessaly: can't create the Windows directory %s: %s\n", options.windowsDir.c_str(),
                         ec.message().c_str());
            return kStatusUsage;
        }
        chmod(options.windowsDir.c_str(), 0700);
    }
    options.root = Env("TESSALY_ROOT");
    if (options.root.empty()) options.root = plat::kernel::DefaultRootDirectory();
    options.tracePath = Env("TESSALY_TRACE");

    // What the host was told to use, checked before anything starts.
    std::string problem;
    if (!options.windowsDir.empty() && !plat::host::CheckFolder(options.windowsDir, problem)) {
        std::fprintf(stderr, "tessaly: the Windows directory: %s\n", problem.c_str());
        return kStatusUsage;
    }
    if (!Env("TESSALY_ROOT").empty() && !plat::host::CheckFolder(options.root, problem)) {
        std::fprintf(stderr, "tessaly: the folder of drive C: (TESSALY_ROOT): %s\n", problem.c_str());
        return kStatusUsage;
    }
    if (!options.tracePath.empty() && !plat::host::CheckWritableFile(options.tracePath, problem)) {
        std::fprintf(stderr, "tessaly: the trace (TESSALY_TRACE): %s\n", problem.c_str());
        return kStatusUsage;
    }
    std::string scriptPath = Env("TESSALY_SCRIPT");
    std::string script;
    if (!scriptPath.empty() && !plat::host::ReadScriptFile(scriptPath, script, problem)) {
        std::fprintf(stderr, "tessaly: %s\n", problem.c_str());
        return kStatusBadScript;
    }

    std::unique_ptr<plat::Backend> sdl;
    if (plat::FindBackend(display)->real) {
        plat::BackendOptions bo;
        bo.width = options.screenWidth;
        bo.height = options.screenHeight;
        bo.sizeGiven = sizeGiven;
        bo.desktopSized = ScreenSizedLikeTheDesktop(commandLine);
        bo.scale = scale;
        bo.program = &plat::ProgramImage();
        std::string error;
        if (hostWindow.wanted) {
            sdl = plat::MakeHostWindowBackend(hostWindow, bo, error);
            if (!sdl) {
                std::fprintf(stderr, "tessaly: can't draw into the host's window (%s)\n", error.c_str());
                return plat::kStatusNoDisplay;
            }
        }
        if (!sdl) sdl = plat::FindBackend(display)->make(bo, error);
        // A display was asked for: a saver that ran unseen instead would
        // hold the one-copy lock and cover nothing.
        if (!sdl) {
            std::fprintf(stderr, "tessaly: can't open the display (%s)\n", error.c_str());
            return plat::kStatusNoDisplay;
        }
    }

    if (sdl) {
        options.headless = false;
        options.realClock = true;    // a person at a real screen lives on the real clock
        plat::Session session(plat::ProgramImage(), options);
        session.UseBackend(std::move(sdl));
        session.Start();
        return session.RunInteractive();
    }

    options.headless = true;
    options.realClock = clock == "real";
    plat::Session session(plat::ProgramImage(), options);
    session.Start();
    std::string error;
    int status = plat::RunScript(session, script, error);
    if (!error.empty()) std::fprintf(stderr, "tessaly: %s\n", error.c_str());
    return status;
}
