// surface.h - blocks of 32-bit pixels: the screen, or a memory bitmap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "fill_list.h"
#include "rect.h"

namespace plat {

class DamageRegion;

// n pixels of one value from p on.  The C library's wide-character fill is
// a 32-bit fill with the widest stores the processor has, a third faster
// than the compiler's loop on the rows of a large picture, where a fill
// waits on memory.
static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are 32 bits here");
inline void FillPixels(uint32_t* p, size_t n, uint32_t pixel) {
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(pixel), n);
}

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
    // GDI's fills are kept as owed (OweFill) rather than written at once:
    // whoever shows the surface is told of them as fills and may never
    // need their pixels.
    bool deferFills = false;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    // A copy has the pixels with every fill written, and owes nothing.
    Surface(const Surface& o)
        : width(o.width), height(o.height), pixels((o.Settle(), o.pixels)), external(o.external),
          watcher(o.watcher), deferFills(o.deferFills) {}
    Surface& operator=(const Surface& o) {
        if (this != &o) *this = Surface(o);
        return *this;
    }
    Surface(Surface&&) = default;
    Surface& operator=(Surface&&) = default;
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
        // Fills still owed stay owed, to be written there.
        std::copy(raw(), raw() + size_t(width) * size_t(height), storage);
        std::vector<uint32_t>().swap(pixels);   // the memory itself goes back
        external = storage;
    }
    // The picture moves back into storage of the surface's own.
    void MoveOut() {
        if (!external) return;
        pixels.assign(external, external + size_t(width) * size_t(height));
        external = nullptr;
    }
    // The pixels, every owed fill written.
    uint32_t* data() {
        Settle();
        return raw();
    }
    const uint32_t* data() const {
        Settle();
        return raw();
    }
    uint32_t* row(int y) { return data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return data() + size_t(y) * size_t(width); }
    uint32_t at(int x, int y) const { return row(y)[x]; }
    Rect bounds() const { return Rect{0, 0, width, height}; }

    // Fills r (inside the surface) with one colour: now, or when the pixels
    // are next used if the surface defers its fills.
    void FillArea(const Rect& r, uint32_t pixel) {
        if (deferFills) return OweFill(r, pixel);
        uint32_t* base = data();
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = base + size_t(y) * size_t(width);
            FillPixels(row + r.left, size_t(r.right - r.left), pixel);
        }
    }
    // A fill of r (inside the surface) that is written when the pixels are
    // next used, not now.
    void OweFill(const Rect& r, uint32_t pixel) {
        if (!owed_.Add(Fill{r, pixel})) {
            Settle();
            owed_.Add(Fill{r, pixel});
        }
    }
    // Writes the owed fills.  The picture is the same before and after, so
    // a reader of a const surface may do it.
    void Settle() const {
        if (owed_.empty()) return;
        uint32_t* base = const_cast<Surface*>(this)->raw();
        owed_.Each([&](const Fill& f) {
            for (int y = f.rect.top; y < f.rect.bottom; ++y) {
                uint32_t* row = base + size_t(y) * size_t(width);
                FillPixels(row + f.rect.left, size_t(f.rect.right - f.rect.left), f.pixel);
            }
        });
        owed_.Clear();
    }

private:
    uint32_t* raw() { return external ? external : pixels.data(); }
    const uint32_t* raw() const { return external ? external : pixels.data(); }

    // Fills not yet written.
    mutable FillList owed_;
};

// 0x00BBGGRR (a COLORREF) <-> 0x00RRGGBB.
inline uint32_t PixelFromColorRef(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t ColorRefFromPixel(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

}  // namespace plat
