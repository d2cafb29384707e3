// system_menu.h - a window's system menu, as the default window procedure
// and the dialog procedure use it.
#pragma once

#include "../../include/system16.h"

namespace plat {

// Whether a window's system menu allows the command (a greyed Close does not).
bool SysCommandEnabled(HWND hwnd, UINT command);
// Shows a window's system menu under its system-menu box and lets the user
// choose from it (SC_MOUSEMENU, SC_KEYMENU); the choice is sent as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, bool byMouse);

}  // namespace plat
