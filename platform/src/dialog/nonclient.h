// nonclient.h - a window's frame and caption.
#pragma once

#include "../../include/system16.h"

namespace plat {

// Draws a window's frame and caption (WM_NCPAINT's default).
void PaintNonClient(HWND hwnd, bool active);

}  // namespace plat
