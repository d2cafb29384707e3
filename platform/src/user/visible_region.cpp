// visible_region.cpp - the parts of a window that show on the screen.
#include <vector>

#include "layout.h"
#include "../gdi/screen.h"
#include "window.h"

namespace plat::user {
namespace {

// Removes r from every rectangle of the list, splitting where needed.
void Subtract(std::vector<Rect>& list, const Rect& r) {
    if (r.empty()) return;
    std::vector<Rect> out;
    out.reserve(list.size() + 4);
    for (const Rect& a : list) {
        Rect i = a.intersect(r);
        if (i.empty()) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top) out.push_back(Rect{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom) out.push_back(Rect{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left) out.push_back(Rect{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right) out.push_back(Rect{i.right, i.top, a.right, i.bottom});
    }
    list.swap(out);
}

// The siblings above a window: those before it in its parent's list.
void SubtractSiblingsAbove(std::vector<Rect>& list, const user::Window& w) {
    const std::vector<HWND>* siblings = &user::TopLevels();
    if (w.isChild()) {
        user::Window* p = user::Find(w.parent);
        if (!p) return;
        siblings = &p->children;
    }
    for (HWND h : *siblings) {
        if (h == w.hwnd) break;
        user::Window* s = user::Find(h);
        if (s && s->visibleBit()) Subtract(list, user::ScreenRect(*s));
    }
}

}  // namespace

std::vector<Rect> VisibleRects(HWND hwnd, bool client, bool clipChildren) {
    user::Window* w = user::Find(hwnd);
    if (!w || !user::IsShown(*w)) return {};
    Rect base = client ? user::ClientScreenRect(*w) : user::ScreenRect(*w);
    base = base.intersect(gdi::TheScreen().surface.bounds());
    for (user::Window* p = w->isChild() ? user::Find(w->parent) : nullptr; p;
         p = p->isChild() ? user::Find(p->parent) : nullptr)
        base = base.intersect(user::ClientScreenRect(*p));
    if (base.empty()) return {};
    std::vector<Rect> list{base};
    for (user::Window* a = w; a; a = a->isChild() ? user::Find(a->parent) : nullptr) {
        SubtractSiblingsAbove(list, *a);
        if (list.empty()) return list;
    }
    if (clipChildren) {
        // A child shows only inside this window's client area: the part of
        // it that reaches over the frame is not on the screen, so the frame
        // is still drawn there.
        Rect inside = user::ClientScreenRect(*w);
        for (HWND h : w->children) {
            user::Window* c = user::Find(h);
            if (c && c->visibleBit()) Subtract(list, user::ScreenRect(*c).intersect(inside));
        }
    }
    return list;
}

}  // namespace plat::user
