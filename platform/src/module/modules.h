// modules.h - the modules this process has started, as the kernel and the
// driver see them.
//
// The kernel's LoadModule hands an existing file to StartModule; the
// driver (the harness's waiting points) calls PumpModules and
// NextModuleWake where it would otherwise wait or move the clock, and
// EndAllModules when the saver's run ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../../include/system16.h"

namespace plat::module {

struct ModuleStart {
    std::string hostPath;        // the file, already mapped to the host
    std::string commandLine;     // the parameter block's command line
    INT show = SW_SHOWNORMAL;    // the parameter block's show command
    uint16_t screenWidth = 640, screenHeight = 480;
    uint32_t now = 0;            // the saver's clock
    bool realClock = false;      // and whether it is the real one
    uint64_t clockOrigin = 0;    // the real clock's zero (CLOCK_MONOTONIC ns)
    std::string root;
};

// Checks the file and starts it as a module in a process of its own.
// Returns the new instance handle (32 or more), or a LoadModule error code
// below 32: 11 for a file that is no module, 5 for one we may not run,
// 8 when no process or channel can be made.
HINSTANCE StartModule(const ModuleStart& start);
// 1 while the started module's process lives and answers, 0 once it has
// exited, crashed, been cut off or ended (a module that does not answer a
// ping in time is ended here); -1 for an instance that is no started module.
INT StartedModuleUsage(HINSTANCE instance, uint32_t now);

// Services every started module (see ModuleHost::Service).  True when one
// posted a message to this process's windows.
bool PumpModules(uint32_t now);
// The earliest saver clock time a started module waits for; never earlier
// than now + 1, so that the clock always moves.
std::optional<uint32_t> NextModuleWake(uint32_t now);
// Whether any started module still runs.
bool AnyModuleRunning();
// Whether one has been woken (or started) and not yet come back to wait:
// its requests may arrive at any moment.
bool ModulesBusy();
// Waits at most timeoutMs of real time for a started module to send
// something (for a driver on the real clock); true when one did.
bool WaitForModules(int timeoutMs);
// Ends every started module and every process it started; all reaped.
void EndAllModules();
// The same, at once, for a process about to end without its clean-up (a
// lost display's error handler, a signal handler): system calls only, no
// locks, nothing allocated; the processes are left to be reaped.
void EndAllModulesNow();
// Tests: whether modules may get PID namespaces of their own (the default),
// or must do with a process group and a child subreaper.
void AllowModuleNamespaces(bool allowed);

}  // namespace plat::module
