// reset.h - putting the system back to program start.
//
// Each part that keeps state registers a function that clears it; the
// harness runs them all before each Session, so that one program's run
// leaves nothing behind for the next.
#pragma once

namespace plat::kernel {

// Registers fn (at static initialisation) to run on every ResetSystem.
struct ResetHook {
    explicit ResetHook(void (*fn)());
};
void ResetSystem();

}  // namespace plat::kernel
