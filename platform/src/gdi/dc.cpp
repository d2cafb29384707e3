// dc.cpp - device contexts: creation, the drawing target they resolve to,
// memory DCs, and saving and restoring their attributes.
#include "dc.h"

#include <memory>

#include "objects.h"
#include "region.h"
#include "screen.h"
#include "window_placement.h"

namespace plat::gdi {
namespace {
// A DC's attributes name objects by handle, and each attribute set, current or saved, holds its
// own retain on its pen, brush, font and bitmap. NewDc and SaveDC take those retains; RestoreDC
// and FreeDc give them back. For drawing, TargetOf turns a DC into a surface, origin and clip,
// asking the placement source set here where a window lies.
WindowPlacementSource g_placements;
}  // namespace

void SetWindowPlacementSource(const WindowPlacementSource& source) { g_placements = source; }
}  // namespace plat::gdi

namespace plat::gdi {

namespace {

void RetainAll(const DcAttributes& a) {
    Retain(a.pen);
    Retain(a.brush);
    Retain(a.font);
    Retain(a.bitmap);
}

void ReleaseAll(const DcAttributes& a) {
    Release(a.pen);
    Release(a.brush);
    Release(a.font);
    Release(a.bitmap);
}

// A window DC follows its window: where it lies and what of it shows is
// taken again whenever any window has moved, appeared or gone.
void RefreshLayout(Dc& dc) {
    // Without a layoutVersion callback the version stays 0, so the layout is taken once and then
    // kept.
    uint64_t version = g_placements.layoutVersion ? g_placements.layoutVersion() : 0;
    if (dc.layoutKnown && dc.layoutVersion == version) return;
    dc.layoutKnown = true;
    dc.layoutVersion = version;
    WindowPlacement p;
    // A failed lookup empties the visible area, and so the clip. As the version is already
    // recorded, the lookup is not repeated until the version changes.
    if (!g_placements.placement || !g_placements.placement(dc.hwnd, dc.kind == DcKind::Window, &p)) {
        dc.visible.clear();
        return;
    }
    dc.originX = p.originX;
    dc.originY = p.originY;
    dc.visible = std::move(p.visible);
}

}  // namespace

HDC NewDc(DcKind kind, HWND hwnd) {
    auto dc = std::make_unique<Dc>();
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->attrs.pen = Stock(BLACK_PEN);
    dc->attrs.brush = Stock(WHITE_BRUSH);
    dc->attrs.font = Stock(SYSTEM_FONT);
    dc->attrs.bitmap = kind == DcKind::Memory ? StockBitmap() : 0;
    // AddDc takes ownership of the Dc, so the handles are copied first; they are retained once a
    // handle exists, and a failed add leaves nothing to release.
    DcAttributes attrs = dc->attrs;
    HDC h = AddDc(std::move(dc));
    if (h) RetainAll(attrs);
    return h;
}

void FreeDc(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return;
    ReleaseAll(dc->attrs);
    for (const DcAttributes& s : dc->saved) ReleaseAll(s);
    // This comes last because dc and its saved sets are still read above.
    RemoveDc(hdc);
}

GdiObject* BitmapOf(const Dc& dc) {
    if (dc.kind != DcKind::Memory) return nullptr;
    return FindObject(dc.attrs.bitmap, ObjectKind::Bitmap);
}

// A window with nothing visible still gives a target, with an empty clip; a memory DC without a
// bitmap surface gives nullopt.
std::optional<Target> TargetOf(Dc& dc) {
    Target t;
    switch (dc.kind) {
    case DcKind::Memory: {
        GdiObject* bm = BitmapOf(dc);
        if (!bm || !bm->surface) return std::nullopt;
        t.surface = bm->surface.get();
        t.mono = bm->mono;
        t.clip.push_back(t.surface->bounds());
        return t;
    }
    case DcKind::Screen:
        t.surface = &TheScreen().surface;
        t.screen = true;
        t.clip.push_back(t.surface->bounds());
        return t;
    case DcKind::Client:
    case DcKind::Window:
    case DcKind::Paint:
        RefreshLayout(dc);
        t.surface = &TheScreen().surface;
        t.screen = true;
        t.originX = dc.originX;
        t.originY = dc.originY;
        t.clip = dc.visible;
        // paintRect is in client coordinates, so it is shifted by the origin that RefreshLayout
        // has just brought up to date.
        if (dc.kind == DcKind::Paint) t.clip = ClipAll(t.clip, Offset(dc.paintRect, dc.originX, dc.originY));
        return t;
    }
    return std::nullopt;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !FindDc(hdc)) return 0;
    return NewDc(DcKind::Memory, 0);
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    // DCs of windows and the screen go back with ReleaseDC or EndPaint.
    if (!dc || dc->kind != DcKind::Memory) return FALSE;
    FreeDc(hdc);
    return TRUE;
}

INT SaveDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    // The current set and its saved copy now both name these objects, so each needs its own
    // retain. The level returned counts from 1.
    RetainAll(dc->attrs);
    dc->saved.push_back(dc->attrs);
    return INT(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, INT saved) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    int depth = int(dc->saved.size());
    // With three saved sets, -1 gives level 3 and -2 gives level 2.
    int level = saved < 0 ? depth + saved + 1 : saved;   // -1: the most recent
    if (level < 1 || level > depth) return FALSE;
    // Levels above the wanted one are discarded: restoring level 1 of 3 releases 3 and 2, then
    // makes 1 current and leaves the stack empty.
    while (int(dc->saved.size()) > level) {
        ReleaseAll(dc->saved.back());
        dc->saved.pop_back();
    }
    ReleaseAll(dc->attrs);
    dc->attrs = dc->saved.back();   // its objects stay retained: they are current now
    dc->saved.pop_back();
    return TRUE;
}
