// window_geometry.cpp - where windows are: rectangles, coordinate
// conversions, the hit test, and the non-client metrics.
#include <algorithm>

#include "layout.h"
#include "../gdi/screen.h"
#include "metrics.h"
#include "window.h"
#include "window_kinds.h"

namespace plat::user {

// Works out where windows lie from the rectangles in their records. A child's rectangle is
// relative to its parent's client area, so ScreenRect and ClientScreenRect call each other up the
// parent chain to a top-level window, whose rectangle is already in screen coordinates. The client
// area is not stored: it is the window rectangle less the frame insets for the styles, and a frame
// larger than the window leaves it empty, not negative. The public calls at the end hand out these
// results.
Rect ClientRectForStyle(DWORD style, DWORD exStyle, const Rect& windowRect) {
    user::FrameInsets f = user::FrameFor(style, exStyle);
    Rect r{windowRect.left + f.left, windowRect.top + f.top, windowRect.right - f.right,
           windowRect.bottom - f.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Either output may be null. On false neither is written.
bool WindowScreenRects(HWND hwnd, Rect* window, Rect* client) {
    user::Window* w = user::Find(hwnd);
    if (!w) return false;
    if (window) *window = user::ScreenRect(*w);
    if (client) *client = user::ClientScreenRect(*w);
    return true;
}

}  // namespace plat::user

namespace plat::user {

// With a parent's client area at screen (104, 74), a child at (10, 20) starts at (114, 94).
Rect ScreenRect(const Window& w) {
    Rect r = w.rect;
    if (w.isChild()) {
        if (Window* p = Find(w.parent)) {
            Rect pc = ClientScreenRect(*p);
            r.left += pc.left;
            r.right += pc.left;
            r.top += pc.top;
            r.bottom += pc.top;
        }
    }
    return r;
}

Rect ClientScreenRect(const Window& w) { return ClientRectForStyle(w.style, w.exStyle, ScreenRect(w)); }

Rect ClientRectLocal(const Window& w) {
    Rect c = ClientScreenRect(w);
    return Rect{0, 0, c.width(), c.height()};
}

bool IsShown(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!p->visibleBit()) return false;
        if (!p->isChild()) return true;
        p = Find(p->parent);
    }
    // Reached when a child's parent cannot be found: it counts as not shown, while IsEnabledChain
    // answers true in that case.
    return false;
}

bool IsEnabledChain(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!p->enabledBit()) return false;
        if (!p->isChild()) return true;
        p = Find(p->parent);
    }
    return true;
}

}  // namespace plat::user

namespace plat::user {
HWND TopLevelOf(HWND hwnd) {
    user::Window* w = user::Find(hwnd);
    if (!w) return IsWindow(hwnd) ? hwnd : 0;    // a module's view of its saver's window
    while (w->isChild()) {
        user::Window* p = user::Find(w->parent);
        // If the chain breaks, the highest window reached is the answer.
        if (!p) break;
        w = p;
    }
    return w->hwnd;
}
}  // namespace plat::user

using namespace plat::user;

namespace {

void ToRECT(const plat::Rect& r, LPRECT out) {
    out->left = INT(r.left);
    out->top = INT(r.top);
    out->right = INT(r.right);
    out->bottom = INT(r.bottom);
}

plat::Rect ScreenBounds() { return plat::gdi::TheScreen().surface.bounds(); }

}  // namespace

void GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return;
    if (const WindowKind* k = KindOf(hwnd)) return k->windowRect(hwnd, rect);    // a module's saver window
    // The desktop has no record, so it must be answered before Find. For an unknown handle the
    // caller's rectangle stays as it was.
    if (hwnd == GetDesktopWindow()) return ToRECT(ScreenBounds(), rect);
    Window* w = Find(hwnd);
    if (!w) return;
    ToRECT(ScreenRect(*w), rect);
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return;
    if (const WindowKind* k = KindOf(hwnd)) return k->clientRect(hwnd, rect);
    if (hwnd == GetDesktopWindow()) return ToRECT(ScreenBounds(), rect);
    Window* w = Find(hwnd);
    if (!w) return;
    ToRECT(ClientRectLocal(*w), rect);
}

// The point is changed in place, and left alone if the window is not found; ClientToScreen is the
// exact reverse.
void ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return;
    plat::Rect c = ClientScreenRect(*w);
    pt->x = INT(pt->x - c.left);
    pt->y = INT(pt->y - c.top);
}

void ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return;
    plat::Rect c = ClientScreenRect(*w);
    pt->x = INT(pt->x + c.left);
    pt->y = INT(pt->y + c.top);
}

HWND GetDesktopWindow(void) { return kDesktopWindow; }

HWND WindowFromPoint(POINT pt) { return HitWindow(pt.x, pt.y, nullptr); }
