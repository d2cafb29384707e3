// driver.h - the loop that runs the program.
//
// Each turn it hands over to the program's task when it has something to
// do (the desktop that hidden windows uncovered is painted as the driver
// takes the baton back), lets the started
// modules do what is due, presents the screen's damage, then waits for
// host input or for the next timer or module wake, and turns host input
// into the system's input.  The clock is the loop's policy: the virtual
// clock jumps straight to what is due, the real clock is waited on.
//
// The executable runs it against a real display; the harness's Session
// runs it for tests and headless scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "../internal/backend.h"

namespace plat::driver {

struct RunLimits {
    // Clock time at which the run stops; none: when the program exits.
    std::optional<uint32_t> deadline;
    // Stop as soon as nothing can happen without input from outside.
    bool stopWhenIdle = false;
    // A display to present the damage to and take host input from; with
    // none the only input is what the caller delivers between runs.
    Backend* display = nullptr;
};

// Runs the program (and the modules it started) within the limits; returns
// early when the program exits or the display ends the run.
void Run(const RunLimits& limits);

// Runs the program until it waits again and the modules have answered what
// it did.  The clock stays.
void Settle();

// Input from outside (the host's, a test's, a script's), handed to the
// program as the system's input at the moment it arrives; returns once the
// program has handled it and waits again.
void Deliver(const InputEvent& input);
// Runs f inside the program's task, as input would run.
void RunInProgram(const std::function<void()>& f);

// The program waits for input with no timer due, and no module will wake
// or is still at work: nothing happens until input comes.
bool IdleWithoutTimer();

}  // namespace plat::driver
