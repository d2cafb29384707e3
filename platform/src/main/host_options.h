// host_options.h - what the tessaly executable answers itself, before the
// program sees its command line: --help and --version, and the checks of
// the variables and files the host is given.
#pragma once

#include <string>

namespace plat::host {

// Exit statuses of the host itself (the program's own are its exit codes).
inline constexpr int kStatusUsage = 2;        // a variable or file the host can't use
inline constexpr int kStatusBadScript = 125;  // the script can't be read (or a line carried out)

// `tessaly --help` and `tessaly --version`, each as the only word: prints
// the answer on stdout, sets *status to 0 and returns true.  Every other
// command line is the program's: false.
bool AnswerHostOption(int argc, char** argv, int* status);

// Reads the headless script named by TESSALY_SCRIPT; false with a reason
// when it is a folder, can't be opened or can't be read to the end.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// A folder the host is told to use (TESSALY_ROOT): false with a reason
// when the path is not a folder.
bool CheckFolder(const std::string& path, std::string& error);

// The trace file (TESSALY_TRACE) can be written: false with a reason.
bool CheckWritableFile(const std::string& path, std::string& error);

}  // namespace plat::host
