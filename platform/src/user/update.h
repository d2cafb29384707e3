// update.h - painting bookkeeping shared within the USER core.
#pragma once

#include "window.h"

namespace plat::user {
void ClearUpdate(Window& w);          // a hidden window and its children need no paint
HWND FindPaintWindow(HWND filter);    // the next window owed a WM_PAINT (parents first)
}  // namespace plat::user
