// nonclient.h - a window's frame and caption, which USER's default window
// procedure draws, and the dialog look they take on a dialog.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

// The class of the dialogs the dialog manager makes.
inline constexpr const char* kDialogClassName = "#32770";

// Draws a window's frame and caption (WM_NCPAINT's default).
void PaintNonClient(HWND hwnd, bool active);
// The dialog manager marks the windows it made a dialog of: their system
// menu and system-menu box are a dialog's.
void MarkDialogWindow(HWND hwnd);
// A window the dialog manager made a dialog of, or one of the dialog class.
bool IsDialogWindow(HWND hwnd);

}  // namespace plat::user
