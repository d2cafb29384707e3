// desktop.cpp - the desktop: its colour where no window covers the screen.
#include <vector>

#include "desktop.h"

#include "../../include/system16.h"
#include "screen.h"
#include "painter.h"
#include "region.h"

namespace plat {

namespace {

HWND TopLevelOf(HWND hwnd) {
    while (hwnd && (DWORD(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

// The top of the z-order.  The desktop's first child is it; where that is
// not known, any top-level window leads to the first of its siblings, and
// the active window or one under r is such a window.
HWND FirstTopLevel(const Rect& r) {
    HWND desktop = GetDesktopWindow();
    if (HWND first = GetWindow(desktop, GW_CHILD)) return first;
    std::vector<HWND> seeds{GetActiveWindow()};
    for (POINT p : {POINT{INT(r.left), INT(r.top)}, POINT{INT(r.right - 1), INT(r.bottom - 1)},
                    POINT{INT((r.left + r.right) / 2), INT((r.top + r.bottom) / 2)}})
        seeds.push_back(WindowFromPoint(p));
    for (HWND seed : seeds) {
        HWND top = TopLevelOf(seed);
        if (top && top != desktop) return GetWindow(top, GW_HWNDFIRST);
    }
    return 0;
}

}  // namespace

void PaintDesktop(const Rect& r) {
    Surface& screen = TheScreen().surface;
    std::vector<Rect> uncovered = gdi::ClipAll({r}, screen.bounds());
    if (uncovered.empty()) return;
    for (HWND w = FirstTopLevel(uncovered.front()); w && !uncovered.empty(); w = GetWindow(w, GW_HWNDNEXT)) {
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
