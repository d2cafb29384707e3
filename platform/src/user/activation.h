// activation.h - more of activation.cpp for the USER core's own files.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

HWND ActiveWindowNow();
HWND FocusWindowNow();
HWND CaptureWindowNow();
bool Activate(HWND hwnd, UINT how, bool force, bool sendAppMessage);
// A window that is hidden (notify) or destroyed gives up the activation to
// its owner or the next top-level window.
void ActivateAfterLoss(HWND leaving, bool notify);
HWND NextActivatable(HWND from, bool forward);
void Forgotten(HWND hwnd);                  // a freed window leaves no trace here
bool EnableChanged(HWND hwnd, bool enabled);   // a disabled window loses focus and capture

}  // namespace plat::user
