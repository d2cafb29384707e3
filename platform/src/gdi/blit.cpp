// blit.cpp - BitBlt and PatBlt: pixels combined from a source, the DC's
// brush (the pattern) and the destination by a raster operation.
#include <vector>

#include "canvas.h"
#include "region.h"
#include "screen.h"

using namespace plat;
using namespace plat::gdi;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRopSrcCopy = 0xCC;

uint8_t RopCode(DWORD rop) { return uint8_t((rop >> 16) & 0xFF); }
// Whether the result depends on the source: the code's bits differ
// between the halves that differ only in S.
bool UsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }

// A ternary raster operation: bit i of the code is the result for the
// pattern, source and destination bits (P << 2 | S << 1 | D) == i.
uint32_t Combine(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    if (code == kRopSrcCopy) return s;
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & kWhite;
}

uint32_t PatternOf(Canvas& c) {
    GdiObject* brush = c.Brush();
    return Paints(brush) ? c.painter().PixelOf(brush->color) : 0;
}

// Runs the operation over dst (surface pixels), taking source pixels from
// src when given (already converted to the destination's format).
void Apply(Canvas& c, const Rect& dst, uint8_t code, const std::vector<uint32_t>* src) {
    Painter& p = c.painter();
    const bool mono = p.Mono();
    const uint32_t pattern = PatternOf(c);
    const int w = dst.width();
    for (int y = dst.top; y < dst.bottom; ++y) {
        const uint32_t* srow = src ? src->data() + size_t(y - dst.top) * size_t(w) : nullptr;
        p.ForSpans(y, dst.left, dst.right, [&](uint32_t* row, int a, int b) {
            for (int x = a; x < b; ++x) {
                uint32_t s = srow ? srow[x - dst.left] : 0;
                if (srow && s > kWhite) continue;   // no source pixel here: leave it
                uint32_t r = Combine(code, pattern, s, row[x]);
                row[x] = mono ? MonoPixel(r) : r;
            }
        });
    }
}

constexpr uint32_t kNoPixel = 0xFFFFFFFF;

}  // namespace

BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop) {
    uint8_t code = RopCode(rop);
    if (UsesSource(code)) return FALSE;
    Canvas c(hdc);
    if (!c.ok()) return FALSE;
    Rect dst = c.MapRect(x, y, x + width, y + height);
    if (width < 0) std::swap(dst.left, dst.right);
    if (height < 0) std::swap(dst.top, dst.bottom);
    if (!dst.empty()) Apply(c, dst, code, nullptr);
    return TRUE;
}

BOOL BitBlt(HDC hdcDst, INT x, INT y, INT width, INT height, HDC hdcSrc, INT xSrc, INT ySrc, DWORD rop) {
    uint8_t code = RopCode(rop);
    Canvas c(hdcDst);
    if (!c.ok()) return FALSE;
    Rect dst = c.MapRect(x, y, x + width, y + height);
    if (dst.empty()) return TRUE;
    if (!UsesSource(code)) {
        Apply(c, dst, code, nullptr);
        return TRUE;
    }
    Dc* srcDc = FindDc(hdcSrc);
    if (!srcDc) return FALSE;
    std::optional<Target> src = TargetOf(*srcDc);
    if (!src) return FALSE;
    if (src->screen) BeforeScreenRead();
    Rect from = ToDeviceRect(srcDc->attrs, xSrc, ySrc, xSrc + width, ySrc + height);
    from = Offset(from, src->originX, src->originY);
    if (from.empty()) return TRUE;

    // The source is read in full before anything is written, so a copy
    // within one surface sees the pixels as they were.  A source larger or
    // smaller than the destination is stretched to it, nearest pixel.
    const Surface& s = *src->surface;
    const bool dstMono = c.painter().Mono();
    const uint32_t srcBk = PixelFromColorRef(srcDc->attrs.bkColor);
    const uint32_t dstText = c.painter().PixelOf(c.attrs().textColor);
    const uint32_t dstBk = c.painter().PixelOf(c.attrs().bkColor);
    const int w = dst.width(), h = dst.height();
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), kNoPixel);
    for (int j = 0; j < h; ++j) {
        int sy = from.top + int(int64_t(j) * from.height() / h);
        if (sy < 0 || sy >= s.height) continue;
        for (int i = 0; i < w; ++i) {
            int sx = from.left + int(int64_t(i) * from.width() / w);
            if (sx < 0 || sx >= s.width) continue;
            uint32_t v = s.at(sx, sy);
            // Monochrome to colour: black takes the text colour and white
            // the background colour of the destination.  Colour to
            // monochrome: the source's background colour becomes white,
            // everything else black.
            if (src->mono && !dstMono) v = v == kWhite ? dstBk : dstText;
            else if (!src->mono && dstMono) v = v == srcBk ? kWhite : 0;
            pixels[size_t(j) * size_t(w) + size_t(i)] = v;
        }
    }
    Apply(c, dst, code, &pixels);
    return TRUE;
}
