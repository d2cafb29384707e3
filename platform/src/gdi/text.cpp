// text.cpp - TextOut and the text attributes and measures of a DC.
#include <algorithm>

#include "system_objects.h"
#include "region.h"
#include "text_run.h"

namespace plat::gdi {

// Text reaches a surface through TextOut, which opens a Canvas on the DC, maps the point and hands
// the bytes to DrawRun. DrawRun fills the background first when the DC is opaque, then walks the
// bytes with a pen and paints each glyph's ink as spans over it. The remaining functions measure
// text or read and set the text attributes kept in the Dc, and measuring falls back to the system
// face when the font handle yields no face.
void DrawRun(Canvas& c, int x, int y, const char* text, int count, int underline, const Rect* limit) {
    const FontFace& face = c.Font();
    const int height = face.metrics.tmHeight;
    const int width = face.Width(text, count);
    Painter& p = c.painter();
    Rect cell{x, y, x + width, y + height};
    if (limit) cell = Intersect(cell, *limit);
    if (cell.empty()) return;
    if (c.attrs().bkMode == OPAQUE) p.FillRect(cell, p.PixelOf(c.attrs().bkColor));
    const uint32_t ink = p.PixelOf(c.attrs().textColor);
    int penX = x;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = face.GlyphOf((unsigned char)text[i]);
        // The cell already carries the limit, while the pen moves by the full advance even past
        // glyphs that are cut away, so clipping hides pixels without shifting the text after them.
        Rect box = Intersect(cell, Rect{penX, y, penX + g.advance, y + height});
        for (int gy = 0; gy < g.height; ++gy) {
            int sy = y + g.top + gy;
            if (sy < box.top || sy >= box.bottom) continue;
            // Each run of ink in the glyph's row is one span, cut to the
            // glyph's cell.
            const uint8_t* bits = g.bits.data() + size_t(gy) * size_t(g.width);
            for (int gx = 0; gx < g.width;) {
                if (!bits[gx]) {
                    ++gx;
                    continue;
                }
                const int start = gx;
                while (gx < g.width && bits[gx]) ++gx;
                // With penX 10, left 1 and ink in columns 2 to 4, start is 2 and gx is 5, which
                // gives 13 up to 16; a box ending at 14 leaves the one pixel at 13.
                const int sx0 = std::max(penX + g.left + start, box.left);
                const int sx1 = std::min(penX + g.left + gx, box.right);
                if (sx0 < sx1) p.FillSpan(sy, sx0, sx1, ink);
            }
        }
        if (i == underline) {
            int uy = y + face.underlineRow;
            if (uy >= box.top && uy < box.bottom) p.FillSpan(uy, box.left, box.right, ink);
        }
        penX += g.advance;
    }
}

}  // namespace plat::gdi

namespace plat::gdi {

HFONT FontFor(const char* face, INT points) { return gdi::FontHandle(&gdi::FaceFor(face, points)); }

SIZE FontBaseUnits(HFONT font) {
    gdi::GdiObject* f = gdi::FindObject(font, gdi::ObjectKind::Font);
    const gdi::FontFace& face = (f && f->face) ? *f->face : gdi::SystemFace();
    return face.baseUnits;
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

namespace {
const FontFace& FaceOf(const Dc& dc) {
    GdiObject* f = FindObject(dc.attrs.font, ObjectKind::Font);
    return (f && f->face) ? *f->face : SystemFace();
}
}  // namespace

BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count) {
    if (count > 0 && !text) return FALSE;
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    // Asked after the DC, so an empty string succeeds on a good DC and still fails on a bad one.
    if (count <= 0) return TRUE;
    POINT at = c.Map(x, y);
    DrawRun(c, at.x, at.y, text, count, -1);
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    const FontFace& face = FaceOf(*dc);
    int width = (count > 0 && text) ? face.Width(text, count) : 0;
    // The width goes in the low word and the height in the high word. A width of 70000 is held at
    // 65535, because its low 16 bits alone would read 4464.
    return DWORD(MAKELONG(std::min(width, 0xFFFF), face.metrics.tmHeight));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    Dc* dc = FindDc(hdc);
    if (!dc || !tm) return FALSE;
    *tm = FaceOf(*dc).metrics;
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    COLORREF previous = dc->attrs.textColor;
    // Drops the high byte, so 0x02FF0000 is stored as 0xFF0000.
    dc->attrs.textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->attrs.textColor : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    COLORREF previous = dc->attrs.bkColor;
    dc->attrs.bkColor = color & 0xFFFFFF;
    return previous;
}

COLORREF GetBkColor(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->attrs.bkColor : 0;
}

INT SetBkMode(HDC hdc, INT mode) {
    Dc* dc = FindDc(hdc);
    // 0 is neither mode, so it can report failure; a refused mode leaves the DC as it was.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    INT previous = dc->attrs.bkMode;
    dc->attrs.bkMode = mode;
    return previous;
}

INT GetBkMode(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->attrs.bkMode : 0;
}

LONG GetDialogBaseUnits(void) {
    SIZE units = SystemFace().baseUnits;
    return MAKELONG(units.cx, units.cy);
}
