// desktop.cpp - the desktop: its colour where no window covers the screen.
#include <vector>

#include "../internal/seams.h"
#include "painter.h"
#include "region.h"

namespace plat {

void PaintDesktop(const Rect& r) {
    Surface& screen = TheScreen().surface;
    std::vector<Rect> uncovered = gdi::ClipAll({r}, screen.bounds());
    HWND desktop = GetDesktopWindow();
    for (HWND w = GetWindow(desktop, GW_CHILD); w && !uncovered.empty(); w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        RECT wr;
        GetWindowRect(w, &wr);
        uncovered = gdi::Subtract(uncovered, Rect{wr.left, wr.top, wr.right, wr.bottom});
    }
    if (uncovered.empty()) return;
    gdi::Painter painter(screen, uncovered, true, false);
    painter.FillRect(screen.bounds(), PixelFromColorRef(GetSysColor(COLOR_BACKGROUND)));
}

}  // namespace plat
