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

// An area of one colour (0x00RRGGBB).
struct Fill {
    Rect rect;
    uint32_t pixel = 0;
};

// Fills in the order drawn.  A fill of exactly the area of an earlier one
// makes that one void (whatever came between, the later fill covers it),
// so that a picture of tiles repainted again and again keeps one fill per
// tile.
class FillList {
public:
    // Past this many, a list is full.
    static constexpr size_t kMax = 16384;

    bool empty() const { return fills_.size() == void_; }
    size_t size() const { return fills_.size() - void_; }
    // The pixels of the fills that count.
    int64_t area() const { return area_; }
    // False when the list is full.
    bool Add(const Fill& f) {
        if (fills_.size() >= kMax) return false;
        if (used_ * 2 >= table_.size()) Rehash(std::max(kMinSlots, table_.size() * 2));
        Entry& e = Slot(f.rect);
        if (e.generation == generation_) {
            area_ -= Area(fills_[e.index].rect);
            fills_[e.index].rect = Rect{};
            ++void_;
        } else {
            e.generation = generation_;
            ++used_;
        }
        e.index = uint32_t(fills_.size());
        fills_.push_back(f);
        area_ += Area(f.rect);
        if (void_ > fills_.size() / 2) Compact();
        return true;
    }
    template <class F>
    void Each(F&& f) const {
        for (const Fill& fill : fills_)
            if (!fill.rect.empty()) f(fill);
    }
    void Clear() {
        fills_.clear();
        ForgetAreas();
        void_ = 0;
        area_ = 0;
    }
    // The fills that count, in order; the list is left empty.
    std::vector<Fill> Take() {
        Compact();
        std::vector<Fill> out;
        out.swap(fills_);
        Clear();
        return out;
    }

private:
    static int64_t Area(const Rect& r) { return r.empty() ? 0 : int64_t(r.width()) * r.height(); }
    static bool Same(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    void Compact() {
        size_t kept = 0;
        for (const Fill& f : fills_)
            if (!f.rect.empty()) fills_[kept++] = f;
        fills_.resize(kept);
        void_ = 0;
        Reindex();
    }

    // Which fill is the latest of each area: an open-addressed table at
    // most half full, whose entries count only in their own generation, so
    // that forgetting them all costs nothing.  Its hash keeps areas drawn
    // one after another (a row of tiles) in nearby entries: the table is
    // walked in order rather than at random.
    struct Entry {
        uint32_t index = 0;        // into fills_
        uint32_t generation = 0;   // counts when it is generation_
    };
    static constexpr size_t kMinSlots = 1024;
    Entry& Slot(const Rect& r) {
        const size_t mask = table_.size() - 1;
        size_t i = (size_t(uint32_t(r.top)) * 4099u + size_t(uint32_t(r.left)) + size_t(uint32_t(r.width())) * 7u +
                    size_t(uint32_t(r.height())) * 13u) & mask;
        for (;; i = (i + 1) & mask) {
            Entry& e = table_[i];
            if (e.generation != generation_ || Same(fills_[e.index].rect, r)) return e;
        }
    }
    void ForgetAreas() {
        used_ = 0;
        if (++generation_ == 0) {   // wrapped: no entry may look current
            std::fill(table_.begin(), table_.end(), Entry{});
            generation_ = 1;
        }
    }
    void Reindex() {
        ForgetAreas();
        for (size_t k = 0; k < fills_.size(); ++k) {
            if (fills_[k].rect.empty()) continue;
            Entry& e = Slot(fills_[k].rect);
            if (e.generation != generation_) ++used_;
            e = Entry{uint32_t(k), generation_};
        }
    }
    void Rehash(size_t slots) {
        table_.assign(slots, Entry{});
        generation_ = 1;
        Reindex();
    }

    std::vector<Fill> fills_;
    std::vector<Entry> table_;
    uint32_t generation_ = 1;
    size_t used_ = 0;     // entries of this generation
    size_t void_ = 0;
    int64_t area_ = 0;
};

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
            std::fill(row + r.left, row + r.right, pixel);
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
    bool Owes() const { return !owed_.empty(); }
    // Writes the owed fills.  The picture is the same before and after, so
    // a reader of a const surface may do it.
    void Settle() const {
        if (owed_.empty()) return;
        uint32_t* base = const_cast<Surface*>(this)->raw();
        owed_.Each([&](const Fill& f) {
            for (int y = f.rect.top; y < f.rect.bottom; ++y) {
                uint32_t* row = base + size_t(y) * size_t(width);
                std::fill(row + f.rect.left, row + f.rect.right, f.pixel);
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
