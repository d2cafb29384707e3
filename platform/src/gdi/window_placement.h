// window_placement.h - what GDI must know of a window to draw in it: where
// it lies on the screen and what of it shows.  USER keeps the windows and
// answers; a DC on a window asks again whenever the layout has changed.
#pragma once

#include <cstdint>
#include <vector>

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::gdi {

struct WindowPlacement {
    int originX = 0, originY = 0;    // the DC's (0, 0) on the screen
    std::vector<Rect> visible;       // what of it shows, screen coordinates
};

struct WindowPlacementSource {
    // Grows whenever any window is created, destroyed, moved, shown, hidden
    // or restacked.
    uint64_t (*layoutVersion)() = nullptr;
    // The whole window (GetWindowDC) or its client area; false for no window.
    bool (*placement)(HWND hwnd, bool wholeWindow, WindowPlacement* out) = nullptr;
};

void SetWindowPlacementSource(const WindowPlacementSource& source);

}  // namespace plat::gdi
