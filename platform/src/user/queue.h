// queue.h - the task's message queue, shared within the USER core.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

// Input converted by the injection functions: queued in arrival order with
// the posted messages.  Returns false when the queue is full.
bool QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A character made by TranslateMessage goes before everything queued.
void QueueFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PurgeQueueOf(HWND hwnd);
// Whether a wait for any message (GetMessage, WaitMessage) would end now:
// something queued, the quit, a paint owed, a timer due or, on the virtual
// clock, one within the time the program may let pass (where its wait
// jumps the clock).  A wait with a filter finds less, never more.  It
// changes nothing, so the driver may ask while the program waits.
bool MessageReady();

}  // namespace plat::user
