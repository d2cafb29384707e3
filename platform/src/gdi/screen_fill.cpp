// screen_fill.cpp - fills parts of the screen with one colour: the desktop
// that USER finds uncovered, the screen blacked out.
#include "screen.h"

#include "painter.h"
#include "region.h"

namespace plat::gdi {

void FillScreenRects(const std::vector<Rect>& rects, COLORREF color) {
    Surface& screen = TheScreen().surface;
    std::vector<Rect> parts = gdi::ClipAll(rects, screen.bounds());
    if (parts.empty()) return;
    gdi::Painter painter(screen, parts, true, false);
    painter.FillRect(screen.bounds(), PixelFromColorRef(color));
}

namespace {
void (*g_beforeRead)() = nullptr;
}  // namespace

void SetBeforeScreenRead(void (*fn)()) { g_beforeRead = fn; }

void BeforeScreenRead() {
    if (g_beforeRead) g_beforeRead();
}

}  // namespace plat::gdi
