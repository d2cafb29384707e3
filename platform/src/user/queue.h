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

}  // namespace plat::user
