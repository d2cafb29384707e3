// shapes.cpp - rectangles, lines, polygons and single pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas.h"
#include "region.h"
#include "screen.h"

using namespace plat;
using namespace plat::gdi;

namespace {

constexpr uint32_t kInvertMask = 0xFFFFFF;
// No real colour has its top byte set, so this value cannot be mistaken for a pixel's colour.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// The old system's line: from the first point up to, not including, the
// last; a run of lines joins without doubling a pixel.
void DrawLine(Painter& p, POINT a, POINT b, uint32_t pixel) {
    // The longer axis advances on each step, and err, kept in doubled integers, decides when the
    // shorter one follows. From (0,0) to (4,2) err starts at 0 and the pixels are (0,0), (1,0),
    // (2,1), (3,1). Equal end points draw nothing.
    int x = a.x, y = a.y;
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            p.Plot(x, y, pixel);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            p.Plot(x, y, pixel);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Fills the pixels inside the polygon, alternate (even-odd) or winding
// (nonzero) by the DC's fill mode.  A pixel is sampled at its own
// coordinates, the centre of the pixel on the device's integer grid: a
// point on a left or top edge is inside, one on a right or bottom edge is
// not, so polygons that share an edge never paint a pixel twice.
void FillPolygon(Painter& p, const std::vector<POINT>& pts, uint32_t pixel, bool winding) {
    // pts must hold at least one point; Polygon has already refused a count below two.
    int top = pts[0].y, bottom = pts[0].y;
    for (const POINT& q : pts) {
        top = std::min<int>(top, q.y);
        bottom = std::max<int>(bottom, q.y);
    }
    // Only rows that can be visible are scanned; the horizontal cut is left to FillSpan.
    top = std::max(top, p.Bounds().top);
    bottom = std::min(bottom, p.Bounds().bottom);
    struct Crossing {
        double x;
        // 1 for an edge that runs down the surface, -1 for one that runs up; only the winding rule
        // uses it.
        int dir;
    };
    std::vector<Crossing> xs;
    const size_t n = pts.size();
    for (int y = top; y < bottom; ++y) {
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            POINT a = pts[i], b = pts[(i + 1) % n];
            // A horizontal edge adds no crossing, and its zero height would be a divisor below.
            if (a.y == b.y) continue;
            int lo = std::min<int>(a.y, b.y), hi = std::max<int>(a.y, b.y);
            // The lower end of an edge is left out, so a vertex where one edge ends and the next
            // goes on counts once, not twice.
            if (y < lo || y >= hi) continue;
            double x = a.x + double(y - a.y) * double(b.x - a.x) / double(b.y - a.y);
            xs.push_back(Crossing{x, b.y > a.y ? 1 : -1});
        }
        // The pairs below are read as left and right borders, so the crossings must be in order of
        // x.
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int count = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Alternate counts crossings and fills after an odd number; winding sums directions
            // and fills while the sum is not zero. Two nested loops drawn in the same direction
            // leave a hole under alternate but fill solid under winding.
            count += winding ? xs[i].dir : 1;
            bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside) continue;
            // Pixels x with left <= x < right.
            int x0 = int(std::ceil(xs[i].x));
            // Rounding both ends up gives the half-open rule: crossings at 1.5 and 4.0 fill pixels
            // 2 and 3. Crossings between the same two pixels fill nothing.
            int x1 = int(std::ceil(xs[i + 1].x));
            if (x0 < x1) p.FillSpan(y, x0, x1, pixel);
        }
    }
}

// The four strips lie inside r and are one pixel thick. The corners are painted twice, which does
// no harm with a plain colour but would with an XOR.
void FrameWith(Painter& p, const Rect& r, uint32_t pixel) {
    if (r.empty()) return;
    p.FillRect(Rect{r.left, r.top, r.right, r.top + 1}, pixel);
    p.FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    p.FillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, pixel);
    p.FillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, pixel);
}

// count must not be negative, since it is converted to size_t for reserve; callers check it first.
std::vector<POINT> MapPoints(Canvas& c, const POINT* points, INT count) {
    std::vector<POINT> out;
    out.reserve(size_t(count));
    for (INT i = 0; i < count; ++i) out.push_back(c.Map(points[i].x, points[i].y));
    return out;
}

}  // namespace

INT FillRect(HDC hdc, LPCRECT rect, HBRUSH brush) {
    if (!rect) return 0;
    Canvas c(hdc);
    GdiObject* b = ResolveBrush(brush);
    if (!c.ok() || !b) return 0;
    // A brush that does not paint still counts as success, unlike a handle that resolves to no
    // brush.
    if (!Paints(b)) return 1;
    c.painter().FillRect(c.MapRect(rect->left, rect->top, rect->right, rect->bottom), c.painter().PixelOf(b->color));
    return 1;
}

INT FrameRect(HDC hdc, LPCRECT rect, HBRUSH brush) {
    if (!rect) return 0;
    Canvas c(hdc);
    GdiObject* b = ResolveBrush(brush);
    if (!c.ok() || !b) return 0;
    if (!Paints(b)) return 1;
    FrameWith(c.painter(), c.MapRect(rect->left, rect->top, rect->right, rect->bottom), c.painter().PixelOf(b->color));
    return 1;
}

void InvertRect(HDC hdc, LPCRECT rect) {
    if (!rect) return;
    Canvas c(hdc);
    if (!c.ok()) return;
    // The mask flips all three colour bytes, so a second call with the same rectangle and clip
    // restores the pixels, and on a monochrome bitmap black and white swap.
    c.painter().XorRect(c.MapRect(rect->left, rect->top, rect->right, rect->bottom), kInvertMask);
}

BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom) {
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    Rect r = c.MapRect(left, top, right, bottom);
    if (r.empty()) return TRUE;
    GdiObject* pen = c.Pen();
    GdiObject* brush = c.Brush();
    if (Paints(pen)) {
        // The inside is inset by one pixel and the frame takes the border. For 0,0,10,10 in
        // surface pixels the brush covers 1 to 8 and the pen draws 0 and 9; without a pen the
        // brush covers 0 to 8.
        if (Paints(brush))
            c.painter().FillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, c.painter().PixelOf(brush->color));
        FrameWith(c.painter(), r, c.painter().PixelOf(pen->color));
    } else if (Paints(brush)) {
        // Without an outline the old system filled one pixel less to the
        // right and below.
        c.painter().FillRect(Rect{r.left, r.top, r.right - 1, r.bottom - 1}, c.painter().PixelOf(brush->color));
    }
    return TRUE;
}

// The position is stored in logical coordinates and mapped only when LineTo draws. The old one
// comes back with x in the low word and y in the high word.
DWORD MoveTo(HDC hdc, INT x, INT y) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    POINT previous = dc->attrs.position;
    dc->attrs.position = POINT{x, y};
    return DWORD(MAKELONG(previous.x, previous.y));
}

BOOL LineTo(HDC hdc, INT x, INT y) {
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    POINT from = c.dc().attrs.position;
    // The position moves even when the pen does not paint. The old one must be read first, as it
    // is where the line starts.
    c.dc().attrs.position = POINT{x, y};
    GdiObject* pen = c.Pen();
    if (Paints(pen)) DrawLine(c.painter(), c.Map(from.x, from.y), c.Map(x, y), c.painter().PixelOf(pen->color));
    return TRUE;
}

// The DC's current position is neither used nor changed. DrawLine omits each end point, so inner
// points are drawn once, as the start of the next line, and the last point is not drawn by its own
// segment.
BOOL Polyline(HDC hdc, const POINT* points, INT count) {
    if (!points || count < 2) return FALSE;
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    GdiObject* pen = c.Pen();
    if (!Paints(pen)) return TRUE;
    std::vector<POINT> pts = MapPoints(c, points, count);
    uint32_t pixel = c.painter().PixelOf(pen->color);
    for (size_t i = 0; i + 1 < pts.size(); ++i) DrawLine(c.painter(), pts[i], pts[i + 1], pixel);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, INT count) {
    if (!points || count < 2) return FALSE;
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    std::vector<POINT> pts = MapPoints(c, points, count);
    GdiObject* brush = c.Brush();
    // The fill comes first so that the outline lies on top of it and also covers the right and
    // bottom edges that the fill leaves out.
    if (Paints(brush))
        FillPolygon(c.painter(), pts, c.painter().PixelOf(brush->color), c.attrs().polyFillMode == WINDING);
    GdiObject* pen = c.Pen();
    if (Paints(pen)) {
        uint32_t pixel = c.painter().PixelOf(pen->color);
        // The remainder closes the figure: with three points the last line runs from point 2 back
        // to point 0.
        for (size_t i = 0; i < pts.size(); ++i) DrawLine(c.painter(), pts[i], pts[(i + 1) % pts.size()], pixel);
    }
    return TRUE;
}

INT SetPolyFillMode(HDC hdc, INT mode) {
    Dc* dc = FindDc(hdc);
    // Neither mode is 0, so a return of 0 can only mean that the call was refused.
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    INT previous = dc->attrs.polyFillMode;
    dc->attrs.polyFillMode = mode;
    return previous;
}

COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF color) {
    Canvas c(hdc);
    if (!c.ok()) return kInvalidColor;
    POINT p = c.Map(x, y);
    // Plot drops a clipped pixel silently, so visibility is tested here to let the caller know.
    if (!c.painter().Visible(p.x, p.y)) return kInvalidColor;
    uint32_t pixel = c.painter().PixelOf(color);
    c.painter().Plot(p.x, p.y, pixel);
    // The answer is the colour as stored, which on a monochrome bitmap is black or white whatever
    // was asked for.
    return ColorRefFromPixel(pixel);
}

COLORREF GetPixel(HDC hdc, INT x, INT y) {
    // Paint that was put off must land before the pixel is read, or the old contents would be
    // returned.
    BeforeScreenRead();
    Canvas c(hdc);
    if (!c.ok()) return kInvalidColor;
    POINT p = c.Map(x, y);
    // Read does not look at the clip, so this test has to come before it.
    if (!c.painter().Visible(p.x, p.y)) return kInvalidColor;
    return ColorRefFromPixel(c.painter().Read(p.x, p.y));
}
