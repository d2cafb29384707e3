// zorder.cpp - the stacking of windows and the hit test.
//
// Top-level windows stand in two bands, WS_EX_TOPMOST windows above the
// rest.  An owned window joins its owner's band and stays above its owner,
// so that a dialog owned by the topmost saver window shows above it.
#include <algorithm>

#include "window.h"

namespace plat::user {
namespace {

constexpr int kMaxOwnerDepth = 64;

size_t IndexOf(const std::vector<HWND>& v, HWND h) {
    return size_t(std::find(v.begin(), v.end(), h) - v.begin());
}

HWND Descend(Window& w, int x, int y, INT* hit) {
    Rect client = ClientScreenRect(w);
    if (client.contains(x, y)) {
        for (HWND ch : w.children) {
            Window* c = Find(ch);
            if (!c || !c->visibleBit()) continue;
            if (!ScreenRect(*c).intersect(client).contains(x, y)) continue;
            if (!c->enabledBit()) break;     // a disabled child leaves the point to its parent
            return Descend(*c, x, y, hit);
        }
        if (hit) *hit = kHitClient;
        return w.hwnd;
    }
    if (hit) *hit = NonClientHit(w, x, y);
    return w.hwnd;
}

}  // namespace

INT NonClientHit(const Window& w, int x, int y) {
    Rect r = ScreenRect(w), client = ClientScreenRect(w);
    int frame = client.left - r.left;
    if (y >= client.top || y < r.top + frame || x < client.left || x >= client.right) return kHitBorder;
    // The system-menu box is as wide as the caption is high.
    int capTop = frame > 1 ? frame - 1 : frame;
    int boxSize = (client.top - r.top - 1) - capTop;
    if ((w.style & WS_SYSMENU) && (w.style & WS_CAPTION) == WS_CAPTION && x < r.left + capTop + boxSize)
        return kHitSysMenu;
    return kHitCaption;
}

bool InTopmostBand(const Window& w) {
    const Window* p = &w;
    for (int depth = 0; p && depth < kMaxOwnerDepth; ++depth) {
        if (p->exStyle & WS_EX_TOPMOST) return true;
        p = Find(p->owner);
    }
    return false;
}

void BringToTopOfBand(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->isChild()) return;
    auto& tl = TopLevels();
    size_t before = IndexOf(tl, hwnd);
    if (before < tl.size()) tl.erase(tl.begin() + long(before));
    size_t at = 0;
    if (!InTopmostBand(*w)) {
        while (at < tl.size()) {
            Window* o = Find(tl[at]);
            if (!o || !InTopmostBand(*o)) break;
            ++at;
        }
    }
    tl.insert(tl.begin() + long(at), hwnd);
    // Owned windows go back above their owner, keeping their own order:
    // bottom one first, so the top one ends on top.
    std::vector<HWND> owned;
    for (HWND h : tl) {
        Window* o = Find(h);
        if (o && o->owner == hwnd && h != hwnd) owned.push_back(h);
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToTopOfBand(*it);
    if (IndexOf(tl, hwnd) != before) BumpLayout();
}

void PlaceTopLevel(HWND hwnd) { BringToTopOfBand(hwnd); }

void RemoveFromParent(Window& w) {
    auto& list = w.isChild() ? (Find(w.parent) ? Find(w.parent)->children : TopLevels()) : TopLevels();
    auto it = std::find(list.begin(), list.end(), w.hwnd);
    if (it != list.end()) list.erase(it);
    BumpLayout();
}

HWND HitWindow(int x, int y, INT* hit) {
    if (hit) *hit = kHitNowhere;
    for (HWND h : TopLevels()) {
        Window* w = Find(h);
        if (!w || !w->visibleBit()) continue;
        if (!ScreenRect(*w).contains(x, y)) continue;
        return Descend(*w, x, y, hit);
    }
    return 0;
}

}  // namespace plat::user
