// layout.h - where windows lie on the screen, as the other parts read it.
#pragma once

#include <cstdint>
#include <vector>

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::user {

// The parts of a window that show on the screen, in screen coordinates:
// its client area (client = true) or whole window, clipped by its ancestors'
// client areas and the screen, less every window above it in the z-order
// and, when clipChildren, less its own visible children.
std::vector<Rect> VisibleRects(HWND hwnd, bool client, bool clipChildren = true);
// Screen rectangles of a window and of its client area; false for no window.
bool WindowScreenRects(HWND hwnd, Rect* window, Rect* client);
// Grows whenever any window is created, destroyed, moved, shown, hidden or
// restacked, so that cached clip regions can tell they are stale.
uint64_t LayoutVersion();
// The client rectangle a window of this style has inside windowRect
// (borders, dialog frame, caption).
Rect ClientRectForStyle(DWORD style, DWORD exStyle, const Rect& windowRect);
// The top-level window of hwnd: itself when it is not a child; 0 for no window.
HWND TopLevelOf(HWND hwnd);

}  // namespace plat::user
