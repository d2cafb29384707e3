// system_menu.h - a window's system menu: USER's default window procedure
// shows it and carries out its commands; the dialog procedure asks it too.
#pragma once

#include <string>
#include <vector>

#include "../../include/system16.h"

namespace plat::user {

// Whether a window's system menu allows the command (a greyed Close does not).
bool SysCommandEnabled(HWND hwnd, UINT command);
// Shows a window's system menu under its system-menu box and lets the user
// choose from it (SC_MOUSEMENU, SC_KEYMENU); the choice is sent as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, bool byMouse);

}  // namespace plat::user

namespace plat::user {

// A window's own copy of its system menu goes with the window.
void ForgetSystemMenu(HWND hwnd);
// The items of a window's system menu as it shows now (its own copy, with
// what the program greyed, else the standard one); command 0 is a separator.
struct SystemMenuEntry {
    UINT command;
    UINT flags;
    std::string text;
};
std::vector<SystemMenuEntry> SystemMenuEntries(HWND hwnd);

}  // namespace plat::user
