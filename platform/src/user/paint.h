// paint.h - what the other parts ask of USER's painting bookkeeping.
#pragma once

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::user {

// For BeginPaint: takes the window's pending update (client coordinates)
// and whether it asked for an erase, and validates it.  False when the
// window had nothing to update.
bool TakeUpdateRegion(HWND hwnd, Rect* update, bool* erase);
// The bare desktop that hiding, moving or destroying a window uncovers is
// painted by the system, not by the program: at the driver's next turn, or
// before anything reads the screen's pixels.  Paints what is pending now.
void FlushDesktopPaint();
// Paints the desktop colour over the parts of r (screen coordinates) that
// no window covers.
void PaintDesktop(const Rect& r);

}  // namespace plat::user
