// surface.h - rectangles, and blocks of 32-bit pixels: the screen, or a
// memory bitmap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// A rectangle in pixels, right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.empty() ? Rect{} : r;
    }
    // The bounding box; an empty side is ignored.
    Rect unite(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return Rect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
};

class DamageRegion;

// Pixels are 0x00RRGGBB.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;     // the pixels, unless they live elsewhere
    // Pixels that live elsewhere (shared memory, or the host window's own
    // buffer lent to the screen), when set; whoever sets it keeps them alive
    // as long as the surface uses them, and a copy of the surface draws into
    // the same pixels.
    uint32_t* external = nullptr;
    // Told of the rectangles that GDI's drawing touches, when set.
    DamageRegion* watcher = nullptr;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    static Surface Over(uint32_t* storage, int w, int h) {
        Surface s;
        s.width = w;
        s.height = h;
        s.external = storage;
        return s;
    }
    // The picture moves into storage lent from elsewhere (width x height
    // pixels, rows back to back), and drawing lands there from now on; the
    // lender calls MoveOut before that storage goes.
    void MoveInto(uint32_t* storage) {
        std::copy(data(), data() + size_t(width) * size_t(height), storage);
        std::vector<uint32_t>().swap(pixels);   // the memory itself goes back
        external = storage;
    }
    // The picture moves back into storage of the surface's own.
    void MoveOut() {
        if (!external) return;
        pixels.assign(external, external + size_t(width) * size_t(height));
        external = nullptr;
    }
    uint32_t* data() { return external ? external : pixels.data(); }
    const uint32_t* data() const { return external ? external : pixels.data(); }
    uint32_t* row(int y) { return data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return data() + size_t(y) * size_t(width); }
    uint32_t at(int x, int y) const { return row(y)[x]; }
    Rect bounds() const { return Rect{0, 0, width, height}; }
};

// 0x00BBGGRR (a COLORREF) <-> 0x00RRGGBB.
inline uint32_t PixelFromColorRef(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t ColorRefFromPixel(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

}  // namespace plat
