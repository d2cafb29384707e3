// clock.h - the system clock: virtual (tests, headless runs) or real.
//
// The virtual clock moves only when the driver lets time pass, when the
// program waits with a timer due within that time (it jumps to the timer),
// and by 1 ms at each clock read of a program that reads it in a busy loop.
#pragma once

#include <cstdint>

namespace plat::user::clock {

void Reset(bool real);
// The real clock's zero, in nanoseconds of the host's monotonic clock
// (CLOCK_MONOTONIC, the same in every process): a module's process sets its
// saver's, so that both read the same time.
uint64_t RealOrigin();
void SetRealOrigin(uint64_t ns);
bool IsReal();
uint32_t Now();                 // the clock as the platform stamps messages (no busy-read step)
uint32_t ProgramRead();         // timeGetTime: the busy-read rule applies
// Virtual clock: how far the program may let the clock run by itself while
// it waits for a timer.  The driver raises it during Wait() and the like.
void AllowUntil(uint32_t ms);
uint32_t Allowance();
void AdvanceTo(uint32_t ms);    // virtual only; never moves backwards
// The program waited (the clock jumped to its timer): its next read is not
// part of a busy loop.
void NoteWait();
void Advance(uint32_t ms);

}  // namespace plat::user::clock
