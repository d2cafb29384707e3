// isolated_run.h - runs the saver once in a child process of its own.
//
// The program keeps its state in globals that a new Session does not
// reset, so a test that runs it many times (a fault sweep) gives each run
// a fresh process: fork, run, report through a pipe.  A run that crashes
// shows as a signal instead of taking the test down with it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/include/system16.h"
#include "platform/include/tessaly/harness.h"
#include "platform/include/tessaly/module_image.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/gdi/system_objects.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "saver/saver.h"
#include "resources/resource.h"

namespace reliability {

constexpr int kFaultKinds = static_cast<int>(plat::kernel::Fault::Count);

// What one run arms as the program starts: no fault, or one fault at one use.
struct Arming {
    bool armed = false;
    plat::kernel::Fault fault = plat::kernel::Fault::Count;
    int atUse = 1;
    int code = 0;
};

inline Arming& CurrentArming() {
    static Arming arming;
    return arming;
}

// Uses of each injectable call counted from the program's entry on.
inline std::array<int, kFaultKinds>& UsesAtEntry() {
    static std::array<int, kFaultKinds> uses{};
    return uses;
}

inline INT PASCAL ArmedEntry(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show) {
    for (int f = 0; f < kFaultKinds; ++f) UsesAtEntry()[f] = plat::kernel::FaultUses(plat::kernel::Fault(f));
    const Arming& a = CurrentArming();
    if (a.armed) {
        plat::kernel::FaultPlan plan;
        plan.atUse = a.atUse;
        plan.code = a.code;
        plat::kernel::ArmFault(a.fault, plan);
    }
    return SaverMain(instance, previous, commandLine, show);
}

inline const plat::ModuleImage& ArmedImage() {
    static plat::ModuleImage image = [] {
        plat::ModuleImage copy = plat::ProgramImage();
        copy.entry = &ArmedEntry;
        return copy;
    }();
    return image;
}

// What a run reports back.
struct Report {
    bool finished = false;        // the child reported at all (else: crashed or hung)
    int signal = 0;               // the child died of this signal
    bool exited = false;          // the program ended
    int exitCode = -1;
    int liveObjects = -1;         // drawing objects alive once the program has ended
    std::array<int, kFaultKinds> uses{};
    std::string problems;         // what the run itself saw go wrong, one per line
};

// The body of a run: drives the session, appends to problems what it sees
// go wrong.  Runs in the child.
using Driver = std::function<void(plat::Session&, std::string& problems)>;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string MakeTempDir() {
    char dir[] = "/tmp/tessaly-reliability-XXXXXX";
    return mkdtemp(dir) ? std::string(dir) : std::string();
}

// Runs the program with commandLine in windowsDir (which the caller has
// filled), arming as given, driven by drive.
inline Report RunIsolated(const std::string& commandLine, const std::string& windowsDir, const Arming& arming,
                          const Driver& drive, int screenWidth = 320, int screenHeight = 240) {
    Report report;
    int fds[2];
    if (pipe(fds) != 0) return report;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        CurrentArming() = arming;
        std::string problems;
        int exited = 0, exitCode = -1, live = -1;
        std::array<int, kFaultKinds> uses{};
        {
            plat::SessionOptions options;
            options.commandLine = commandLine;
            options.windowsDir = windowsDir;
            options.screenWidth = screenWidth;
            options.screenHeight = screenHeight;
            plat::Session s(ArmedImage(), options);
            s.Start();
            drive(s, problems);
            exited = s.Exited();
            exitCode = exited ? s.ExitCode() : -1;
            if (exited) live = plat::gdi::LiveGdiObjects();
            for (int f = 0; f < kFaultKinds; ++f) uses[f] = plat::kernel::FaultUses(plat::kernel::Fault(f)) - UsesAtEntry()[f];
        }
        std::string out = std::to_string(exited) + " " + std::to_string(exitCode) + " " + std::to_string(live);
        for (int u : uses) out += " " + std::to_string(u);
        out += "\n" + problems;
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        close(fds[1]);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) report.signal = WTERMSIG(status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return report;
    std::istringstream in(text);
    in >> report.exited >> report.exitCode >> report.liveObjects;
    for (int& u : report.uses) in >> u;
    std::string line;
    std::getline(in, line);
    std::getline(in, report.problems, '\0');
    report.finished = true;
    return report;
}

// The scrambled form of a typed password, as the settings file keeps it.
inline std::string Scrambled(const std::string& plain) {
    char buffer[64] = {};
    std::strncpy(buffer, plain.c_str(), sizeof buffer - 1);
    ScramblePassword(buffer);
    return buffer;
}

}  // namespace reliability
