// timers.h - the timers of the task (timers.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "../../include/system16.h"

namespace plat::user {

// The earliest time a timer matching the filter falls due.
std::optional<uint32_t> NextTimerDue(HWND filter, UINT first, UINT last);
// A due timer matching the filter as a WM_TIMER message; remove re-arms it.
bool TakeDueTimer(HWND filter, UINT first, UINT last, bool remove, MSG* out);
void KillTimersOf(HWND hwnd);
// Whether a timer with this window, id and procedure exists (a WM_TIMER
// that names a procedure is dispatched only for a real timer).
bool TimerHasProc(HWND hwnd, UINT id, FARPROC proc);

}  // namespace plat::user
