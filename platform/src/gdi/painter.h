// painter.h - writes pixels into one surface, only inside a clip area, and
// remembers what it touched so that the screen (or whoever watches the
// surface) can be told its damage.
//
// All coordinates here are surface pixels: the device context has already
// mapped logical coordinates and added its origin.
#pragma once

#include <cstdint>
#include <vector>

#include "../internal/surface.h"
#include "screen.h"

namespace plat::gdi {

class Painter {
public:
    // clip need not be disjoint; it is cut to the surface.  screen: the
    // surface is TheScreen(), whose damage grows by what is touched.
    // mono: a monochrome bitmap, whose pixels are only black or white.
    Painter(Surface& surface, std::vector<Rect> clip, bool screen, bool mono);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // A COLORREF as this surface stores it.
    uint32_t PixelOf(uint32_t colorRef) const;
    bool Mono() const { return mono_; }
    const Rect& Bounds() const { return bounds_; }
    bool Visible(int x, int y) const;

    void FillRect(const Rect& r, uint32_t pixel);
    void XorRect(const Rect& r, uint32_t mask);
    void FillSpan(int y, int x0, int x1, uint32_t pixel);   // x1 exclusive
    void Plot(int x, int y, uint32_t pixel);
    uint32_t Read(int x, int y) const { return surface_.at(x, y); }

    // Calls f(row, x0, x1) for each visible run of [x0, x1) on row y, where
    // row points at the row's first pixel; f may read and write row[x0..x1).
    template <class F>
    void ForSpans(int y, int x0, int x1, F&& f) {
        if (y < bounds_.top || y >= bounds_.bottom) return;
        for (const Rect& c : clip_) {
            if (y < c.top || y >= c.bottom) continue;
            int a = x0 > c.left ? x0 : c.left;
            int b = x1 < c.right ? x1 : c.right;
            if (a >= b) continue;
            f(surface_.row(y), a, b);
            Touch(Rect{a, y, b, y + 1});
        }
    }

private:
    void Touch(const Rect& r);
    // A part filled with one colour: its watcher hears of it as a fill.
    void TouchFill(const Rect& r, uint32_t pixel);

    Surface& surface_;
    std::vector<Rect> clip_;     // disjoint, inside the surface
    Rect bounds_;                // bounding box of clip_
    Rect touched_;
    bool screen_;
    bool mono_;
};

// The nearest of black and white, as a monochrome bitmap stores a colour.
uint32_t MonoPixel(uint32_t pixel);

}  // namespace plat::gdi
