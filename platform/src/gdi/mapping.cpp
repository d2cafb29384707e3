// mapping.cpp - mapping modes: how logical coordinates become device pixels.
//
//   device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg
//
// rounded to the nearest pixel, halves away from zero, as the old system's
// 16-bit arithmetic rounded.
#include <cstdlib>

#include "dc.h"
#include "objects.h"

namespace plat::gdi {

namespace {

constexpr int kDpi = 96;

int64_t RoundDiv(int64_t num, int64_t den) {
    if (den == 0) return 0;
    bool negative = (num < 0) != (den < 0);
    int64_t n = num < 0 ? -num : num;
    int64_t d = den < 0 ? -den : den;
    int64_t q = (n + d / 2) / d;
    return negative ? -q : q;
}

int Scale(int value, int from, int to) { return int(RoundDiv(int64_t(value) * to, from)); }

bool Scaled(const DcAttributes& a) { return a.mapMode != MM_TEXT; }

// The fixed extents of the metric modes on a 96-dpi screen, y growing up.
bool MetricExtents(INT mode, POINT& window, POINT& viewport) {
    int units = 0;   // logical units per inch
    switch (mode) {
    case MM_LOMETRIC: units = 254; break;
    case MM_HIMETRIC: units = 2540; break;
    case MM_LOENGLISH: units = 100; break;
    case MM_HIENGLISH: units = 1000; break;
    case MM_TWIPS: units = 1440; break;
    default: return false;
    }
    window = POINT{INT(units), INT(units)};
    viewport = POINT{INT(kDpi), INT(-kDpi)};
    return true;
}

// Isotropic mapping keeps one logical unit as wide as it is high: the
// viewport extent that would stretch more is cut down to the other's scale.
void MakeIsotropic(DcAttributes& a) {
    if (a.mapMode != MM_ISOTROPIC || a.windowExt.x == 0 || a.windowExt.y == 0) return;
    int64_t sx = std::abs(int64_t(a.viewportExt.x) * a.windowExt.y);
    int64_t sy = std::abs(int64_t(a.viewportExt.y) * a.windowExt.x);
    if (sx > sy) {
        int v = int(RoundDiv(std::abs(int64_t(a.viewportExt.y)) * std::abs(int64_t(a.windowExt.x)),
                             std::abs(int64_t(a.windowExt.y))));
        a.viewportExt.x = INT(a.viewportExt.x < 0 ? -v : v);
    } else if (sy > sx) {
        int v = int(RoundDiv(std::abs(int64_t(a.viewportExt.x)) * std::abs(int64_t(a.windowExt.y)),
                             std::abs(int64_t(a.windowExt.x))));
        a.viewportExt.y = INT(a.viewportExt.y < 0 ? -v : v);
    }
}

DWORD Pack(POINT p) { return DWORD(MAKELONG(p.x, p.y)); }

}  // namespace

POINT ToDevice(const DcAttributes& a, int x, int y) {
    int dx = x - a.windowOrg.x, dy = y - a.windowOrg.y;
    if (Scaled(a)) {
        dx = Scale(dx, a.windowExt.x, a.viewportExt.x);
        dy = Scale(dy, a.windowExt.y, a.viewportExt.y);
    }
    return POINT{INT(dx + a.viewportOrg.x), INT(dy + a.viewportOrg.y)};
}

POINT ToLogical(const DcAttributes& a, int x, int y) {
    int lx = x - a.viewportOrg.x, ly = y - a.viewportOrg.y;
    if (Scaled(a)) {
        lx = Scale(lx, a.viewportExt.x, a.windowExt.x);
        ly = Scale(ly, a.viewportExt.y, a.windowExt.y);
    }
    return POINT{INT(lx + a.windowOrg.x), INT(ly + a.windowOrg.y)};
}

Rect ToDeviceRect(const DcAttributes& a, int left, int top, int right, int bottom) {
    POINT p = ToDevice(a, left, top);
    POINT q = ToDevice(a, right, bottom);
    Rect r{p.x, p.y, q.x, q.y};
    // A mirrored axis turns a proper rectangle around; put it back, but
    // leave a rectangle that was given inside out as it is (empty).
    if (Scaled(a) && (int64_t(a.windowExt.x) * a.viewportExt.x < 0)) std::swap(r.left, r.right);
    if (Scaled(a) && (int64_t(a.windowExt.y) * a.viewportExt.y < 0)) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace plat::gdi

using namespace plat::gdi;

INT SetMapMode(HDC hdc, INT mode) {
    Dc* dc = FindDc(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    DcAttributes& a = dc->attrs;
    INT previous = a.mapMode;
    a.mapMode = mode;
    if (mode == MM_TEXT) {
        a.windowExt = POINT{1, 1};
        a.viewportExt = POINT{1, 1};
    } else if (!MetricExtents(mode, a.windowExt, a.viewportExt)) {
        MakeIsotropic(a);
    }
    return previous;
}

INT GetMapMode(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc ? dc->attrs.mapMode : 0;
}

namespace {
// Extents only change in the two modes that let a program choose them.
bool ExtentsFree(const DcAttributes& a) { return a.mapMode == MM_ISOTROPIC || a.mapMode == MM_ANISOTROPIC; }

DWORD SetPoint(HDC hdc, POINT DcAttributes::*field, INT x, INT y, bool extent) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    DcAttributes& a = dc->attrs;
    DWORD previous = Pack(a.*field);
    if (extent) {
        if (x == 0 || y == 0) return 0;
        if (!ExtentsFree(a)) return previous;
    }
    a.*field = POINT{x, y};
    if (extent) MakeIsotropic(a);
    return previous;
}

DWORD GetPoint(HDC hdc, POINT DcAttributes::*field) {
    Dc* dc = FindDc(hdc);
    return dc ? Pack(dc->attrs.*field) : 0;
}
}  // namespace

DWORD SetWindowOrg(HDC hdc, INT x, INT y) { return SetPoint(hdc, &DcAttributes::windowOrg, x, y, false); }
DWORD SetWindowExt(HDC hdc, INT x, INT y) { return SetPoint(hdc, &DcAttributes::windowExt, x, y, true); }
DWORD SetViewportOrg(HDC hdc, INT x, INT y) { return SetPoint(hdc, &DcAttributes::viewportOrg, x, y, false); }
DWORD SetViewportExt(HDC hdc, INT x, INT y) { return SetPoint(hdc, &DcAttributes::viewportExt, x, y, true); }
DWORD GetWindowOrg(HDC hdc) { return GetPoint(hdc, &DcAttributes::windowOrg); }
DWORD GetWindowExt(HDC hdc) { return GetPoint(hdc, &DcAttributes::windowExt); }
DWORD GetViewportOrg(HDC hdc) { return GetPoint(hdc, &DcAttributes::viewportOrg); }
DWORD GetViewportExt(HDC hdc) { return GetPoint(hdc, &DcAttributes::viewportExt); }

BOOL DPtoLP(HDC hdc, LPPOINT points, INT count) {
    Dc* dc = FindDc(hdc);
    if (!dc || (!points && count > 0)) return FALSE;
    for (INT i = 0; i < count; ++i) points[i] = ToLogical(dc->attrs, points[i].x, points[i].y);
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT points, INT count) {
    Dc* dc = FindDc(hdc);
    if (!dc || (!points && count > 0)) return FALSE;
    for (INT i = 0; i < count; ++i) points[i] = ToDevice(dc->attrs, points[i].x, points[i].y);
    return TRUE;
}
