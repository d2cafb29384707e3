// host_options.h - what the tessaly executable answers itself, before the
// program sees its command line: --help and --version, and the host's
// settings, read from its words and variables in one place and checked
// before anything starts.
#pragma once

#include <string>

#include "../backend/backends.h"
#include "../backend/host_window.h"
#include "../internal/backend.h"
#include "tessaly/harness.h"

namespace plat::host {

// Exit statuses of the host itself (the program's own are its exit codes).
inline constexpr int kStatusUsage = 2;        // a variable or file the host can't use
inline constexpr int kStatusBadScript = 125;  // the script can't be read (or a line carried out)

// `tessaly --help` and `tessaly --version`, each as the only word: prints
// the answer on stdout, sets *status to 0 and returns true.  Every other
// command line is the program's: false.
bool AnswerHostOption(int argc, char** argv, int* status);

// What the executable is to run, read from its words and variables.
struct HostSettings {
    SessionOptions session;            // the command line, the screen, the folders, the trace, the clock
    const backend::BackendKind* display = nullptr;   // TESSALY_DISPLAY, or the one the host's variables point to
    // Tried, with a line on stderr, when the display chosen by default can't
    // be opened: the compositor's X server for a Wayland session's saver.
    const backend::BackendKind* fallback = nullptr;
    BackendOptions backend;            // a real display's: the screen size given or not, the scale
    backend::HostWindowRequest hostWindow;      // a saver host's window to draw in
    std::string script;                // headless: the text of TESSALY_SCRIPT
    std::string notice;                // a line to say before the run (nothing is wrong)
};

// Why the executable ends before the program starts: the line for stderr
// and the exit status.
struct HostProblem {
    std::string message;
    int status = kStatusUsage;
};

// Reads the host's settings from the words after the executable's name and
// from the environment; makes the Windows directory when it is missing.
// False, with the problem, for anything the host can't use.
bool ReadHostSettings(int argc, char** argv, HostSettings& settings, HostProblem& problem);

// Reads the headless script named by TESSALY_SCRIPT; false with a reason
// when it is a folder, can't be opened or can't be read to the end.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// A folder the host is told to use (TESSALY_ROOT): false with a reason
// when the path is not a folder.
bool CheckFolder(const std::string& path, std::string& error);

// The trace file (TESSALY_TRACE) can be written: false with a reason.
bool CheckWritableFile(const std::string& path, std::string& error);

}  // namespace plat::host
