// remote_window.h - in a module's process, the saver's window that the
// module was handed lives in the saver's process; the USER and GDI calls
// on it come here and go over the channel.  In any other process (and for
// every other handle) IsRemote is false and nothing here is used.
#pragma once

#include "../../include/system16.h"

namespace plat::module::remote {

bool IsRemote(HWND hwnd);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
void GetClientRect(HWND hwnd, LPRECT rect);
void GetWindowRect(HWND hwnd, LPRECT rect);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A DC that draws into a picture of the window's client area kept here;
// what changed in it goes to the saver at ReleaseDC and whenever the
// module waits (FlushRemoteWindows).
HDC  GetDC(HWND hwnd);
// True when hdc was a DC of GetDC above (it is then released).
bool ReleaseDC(HWND hwnd, HDC hdc);
// Sends what the module drew since the last time.
void FlushRemoteWindows();

}  // namespace plat::module::remote
