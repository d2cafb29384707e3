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
//   tessaly --service [--status]
//                          the desktop's screen-saver service (../service).
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "../internal/backend.h"
#include "../backend/backends.h"
#include "../backend/host_window.h"
#include "../kernel/end_signals.h"
#include "../service/service.h"
#include "host_options.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"

namespace plat::host {
namespace {

// The real display the settings ask for, or a saver host's window; nullptr,
// with a line on stderr, when it can't be opened.  A display was asked for:
// a saver that ran unseen instead would hold the one-copy lock and cover
// nothing.
std::unique_ptr<Backend> OpenDisplay(const HostSettings& settings) {
    BackendOptions options = settings.backend;
    options.program = &ProgramImage();
    std::string error;
    if (settings.hostWindow.wanted) {
        std::unique_ptr<Backend> display = backend::MakeHostWindowBackend(settings.hostWindow, options, error);
        if (!display) std::fprintf(stderr, "tessaly: can't draw into the host's window (%s)\n", error.c_str());
        return display;
    }
    std::unique_ptr<Backend> display = settings.display->make(options, error);
    if (!display && settings.fallback) {
        std::fprintf(stderr,
                     "tessaly: can't use the Wayland compositor (%s); covering through its X server instead, which "
                     "does not hold: the compositor's own key bindings and windows can uncover the saver\n",
                     error.c_str());
        display = settings.fallback->make(options, error);
    }
    if (!display) std::fprintf(stderr, "tessaly: can't open the display (%s)\n", error.c_str());
    return display;
}

int RunOnDisplay(const HostSettings& settings) {
    // A write to a pipe whose reader has gone (stderr, the trace) fails
    // with an error instead of ending the process, and with it the cover
    // (on a session lock, leaving it with no locker).  Demo modules get
    // the default back before they start.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<Backend> display = OpenDisplay(settings);
    if (!display) return kStatusNoDisplay;
    // From here on (a saver host's window catches them too, when it opens)
    // an end signal ends the run cleanly.
    kernel::CatchEndSignals();
    Session session(ProgramImage(), settings.session);
    session.UseBackend(std::move(display));
    session.Start();
    return session.RunInteractive();
}

int RunHeadless(const HostSettings& settings) {
    kernel::CatchEndSignals();
    Session session(ProgramImage(), settings.session);
    session.Start();
    std::string error;
    const int status = RunScript(session, settings.script, error);
    if (!error.empty()) std::fprintf(stderr, "tessaly: %s\n", error.c_str());
    return status;
}

}  // namespace
}  // namespace plat::host

int main(int argc, char** argv) {
    using namespace plat::host;
    if (int status = 0; AnswerHostOption(argc, argv, &status)) return status;
    if (int status = 0; plat::service::AnswerServiceWords(argc, argv, &status)) return status;
    HostSettings settings;
    HostProblem problem;
    const bool read = ReadHostSettings(argc, argv, settings, problem);
    if (!settings.notice.empty()) std::fprintf(stderr, "tessaly: %s\n", settings.notice.c_str());
    if (!read) {
        std::fprintf(stderr, "tessaly: %s\n", problem.message.c_str());
        return problem.status;
    }
    // Memory that runs out while the run starts (or ends) ends it here, the
    // session's lock and modules gone with it; within the run the loop and
    // the system's calls go on without what they could not allocate.
    try {
        return settings.display->real ? RunOnDisplay(settings) : RunHeadless(settings);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tessaly: out of memory\n");
        return plat::kStatusNotReady;
    }
}
