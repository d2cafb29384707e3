// update.cpp - update regions: what must be repainted, and WM_PAINT's source.
#include <vector>

#include "../kernel/reset.h"
#include "layout.h"
#include "paint.h"
#include "../gdi/region.h"
#include "../gdi/screen.h"
#include "metrics.h"
#include "update.h"
#include "window.h"

namespace plat::user {

// Records what has to be repainted and hands it out when a paint is due. Each window holds one
// update rectangle in client coordinates, an erase flag and a separate flag for its frame.
// Uncovered screen areas are shared out to the windows they touch, while the desktop's part waits
// in a list until a flush. The paint search and UpdateWindow read the window flags;
// TakeUpdateRegion and ValidateRect clear the client part, leaving the frame flag alone.
void InvalidateWindow(Window& w, const Rect* clientRect, bool erase) {
    Rect all = ClientRectLocal(w);
    Rect r = clientRect ? clientRect->intersect(all) : all;
    if (r.empty()) return;
    // One rectangle must hold everything, so 0,0,10,10 joined with 90,90,100,100 gives
    // 0,0,100,100, including the space between.
    w.update = w.hasUpdate ? w.update.unite(r) : r;
    w.hasUpdate = true;
    // Once an erase is asked for it stays, even if a later invalidation doesn't want one.
    w.erase = w.erase || erase;
}

void InvalidateTree(Window& w) {
    InvalidateWindow(w, nullptr, true);
    FrameInsets f = FrameFor(w.style, w.exStyle);
    if (f.frame || f.caption) w.ncPending = true;
    // Walks a copy of the child list and looks each handle up again, skipping any that no longer
    // finds a window.
    std::vector<HWND> kids = w.children;
    for (HWND h : kids) {
        Window* c = Find(h);
        if (c && c->visibleBit()) InvalidateTree(*c);
    }
}

// Goes down to hidden children too, unlike InvalidateTree.
void ClearUpdate(Window& w) {
    w.hasUpdate = false;
    w.erase = false;
    w.ncPending = false;
    w.update = Rect{};
    for (HWND h : w.children)
        if (Window* c = Find(h)) ClearUpdate(*c);
}

namespace {
// Desktop areas uncovered since the last flush; painted together, so that a
// wake that hides a full-screen window costs the program no screen fill.
std::vector<Rect>& PendingDesktop() {
    static std::vector<Rect> pending;
    return pending;
}
void ResetPendingDesktop() { PendingDesktop().clear(); }
kernel::ResetHook g_resetPendingDesktop(ResetPendingDesktop);
}  // namespace

void ExposeScreenArea(const Rect& area) {
    Rect a = area.intersect(gdi::TheScreen().surface.bounds());
    if (a.empty()) return;
    for (HWND h : AllWindowsInOrder()) {
        Window* w = Find(h);
        if (!w || !IsShown(*w)) continue;
        Rect client = ClientScreenRect(*w);
        Rect box;
        for (const Rect& v : VisibleRects(h, true, true)) box = box.unite(v.intersect(a));
        if (!box.empty()) {
            // The box is in screen coordinates, but a window's update is kept relative to its
            // client corner: screen left 120 with the client at 100 becomes 20.
            Rect local{box.left - client.left, box.top - client.top, box.right - client.left,
                       box.bottom - client.top};
            InvalidateWindow(*w, &local, true);
        }
        // If the exposed part of the window reaches beyond the client area, the frame was touched
        // and needs its own paint.
        Rect whole = ScreenRect(*w).intersect(a);
        if (!whole.empty() && !(whole.left >= client.left && whole.top >= client.top &&
                                whole.right <= client.right && whole.bottom <= client.bottom))
            w->ncPending = true;
    }
    std::vector<Rect>& pending = PendingDesktop();
    for (Rect& p : pending) {
        if (!p.intersect(a).empty()) {
            // Joins the first overlapping entry. The joined rectangle may cover more than was
            // uncovered, which is harmless because PaintDesktop cuts out the shown windows.
            p = p.unite(a);
            return;
        }
    }
    pending.push_back(a);
}

HWND FindPaintWindow(HWND filter) {
    for (HWND h : AllWindowsInOrder()) {
        if (filter && h != filter) continue;
        Window* w = Find(h);
        if (!w || !IsShown(*w)) continue;
        // A frame waiting for paint is enough, even with no client update. The first match in
        // window order wins.
        if (w->hasUpdate || w->ncPending) return h;
    }
    return 0;
}

}  // namespace plat::user

namespace plat::user {
void PaintDesktop(const Rect& r) {
    // What no shown top-level window covers: the top-level windows cover
    // their children, and the desktop lies under all of them.
    std::vector<Rect> uncovered = gdi::ClipAll({r}, gdi::TheScreen().surface.bounds());
    for (HWND h : user::TopLevels()) {
        if (uncovered.empty()) return;
        if (user::Window* w = user::Find(h); w && IsShown(*w)) uncovered = gdi::Subtract(uncovered, ScreenRect(*w));
    }
    gdi::FillScreenRects(uncovered, GetSysColor(COLOR_BACKGROUND));
}

void FlushDesktopPaint() {
    std::vector<Rect> pending;
    // Emptying the shared list before painting means a nested flush finds nothing to repeat.
    pending.swap(user::PendingDesktop());
    // PaintDesktop works out what no window covers at the moment it paints.
    for (const Rect& r : pending) PaintDesktop(r);
}

namespace {
// Anything that reads the screen's pixels sees the desktop painted first.
const bool g_flushBeforeRead = (gdi::SetBeforeScreenRead(FlushDesktopPaint), true);
}  // namespace

// Taking the update also validates it, so a second call returns false until something is
// invalidated again. Either output pointer may be null.
bool TakeUpdateRegion(HWND hwnd, Rect* update, bool* erase) {
    user::Window* w = user::Find(hwnd);
    if (!w) return false;
    if (!w->hasUpdate) {
        if (update) *update = Rect{};
        if (erase) *erase = false;
        return false;
    }
    if (update) *update = w->update;
    if (erase) *erase = w->erase;
    w->hasUpdate = false;
    w->erase = false;
    w->update = Rect{};
    return true;
}
}  // namespace plat::user

using namespace plat::user;

namespace {
plat::Rect FromRECT(const RECT& r) { return plat::Rect{r.left, r.top, r.right, r.bottom}; }
}  // namespace

void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    if (hwnd == 0) {
        // The whole screen: every window, and the desktop.
        for (HWND h : AllWindowsInOrder())
            if (Window* w = Find(h)) InvalidateWindow(*w, nullptr, erase != 0);
        // The desktop is painted at once here, not queued, and the rect argument plays no part
        // when hwnd is 0.
        plat::user::PaintDesktop(plat::gdi::TheScreen().surface.bounds());
        return;
    }
    Window* w = Find(hwnd);
    if (!w) return;
    plat::Rect r;
    if (rect) r = FromRECT(*rect);
    InvalidateWindow(*w, rect ? &r : nullptr, erase != 0);
}

void ValidateRect(HWND hwnd, LPCRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !w->hasUpdate) return;
    if (rect) {
        // The update is kept as one rectangle: it goes only when the
        // validated rectangle covers it.
        plat::Rect v = FromRECT(*rect);
        plat::Rect u = w->update;
        // Validating 0,0,50,40 against an update of 0,0,50,50 therefore leaves the whole update in
        // place.
        if (!(v.left <= u.left && v.top <= u.top && v.right >= u.right && v.bottom >= u.bottom)) return;
    }
    w->hasUpdate = false;
    w->erase = false;
    w->update = plat::Rect{};
}

void UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !IsShown(*w)) return;
    if (w->ncPending) {
        // Cleared before the send, so a frame request made by the handler is not lost.
        w->ncPending = false;
        SendMessage(hwnd, WM_NCPAINT, 0, 0);
        // The handler may have destroyed the window, so the old pointer can't be used after the
        // send.
        w = Find(hwnd);
        if (!w) return;
    }
    if (w->hasUpdate) SendMessage(hwnd, WM_PAINT, 0, 0);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) {
        // Only reads the update; nothing is validated, and the unnamed erase argument has no
        // effect.
        rect->left = INT(w->update.left);
        rect->top = INT(w->update.top);
        rect->right = INT(w->update.right);
        rect->bottom = INT(w->update.bottom);
    }
    return w->hasUpdate ? TRUE : FALSE;
}
