// fill_list.h - areas of one colour, kept in the order drawn.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rect.h"

namespace plat {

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

    bool empty() const { return fills_.size() == void_ && waiting_ == 0; }
    // The pixels of the fills that count.
    int64_t area() {
        Catch();
        return area_;
    }
    // False when the list is full.  A fill of nothing is no fill.
    bool Add(const Fill& f) {
        if (f.rect.empty()) return true;
        if (fills_.size() + waiting_ >= kMax) return false;
        // A fill waits a few adds before it is looked up, and its entry is
        // fetched meanwhile: the table is read at random, and between frames
        // it leaves the cache, so a look-up made at once would wait for
        // memory at every fill.
        if (waiting_ == kAhead) Place(TakeOldest());
        if (!table_.empty()) __builtin_prefetch(&table_[Hash(f.rect) >> shift_]);
        ring_[(first_ + waiting_) % kAhead] = f;
        ++waiting_;
        return true;
    }
    template <class F>
    void Each(F&& f) {
        Catch();
        for (const Fill& fill : fills_)
            if (!fill.rect.empty()) f(fill);
    }
    void Clear() {
        fills_.clear();
        ForgetAreas();
        void_ = 0;
        area_ = 0;
        waiting_ = 0;
    }
    // The fills that count, in order; the list is left empty.
    std::vector<Fill> Take() {
        Catch();
        Squeeze();
        std::vector<Fill> out;
        out.swap(fills_);
        Clear();
        return out;
    }

private:
    static constexpr size_t kAhead = 8;    // fills that wait to be looked up

    static int64_t Area(const Rect& r) { return r.empty() ? 0 : int64_t(r.width()) * r.height(); }

    Fill TakeOldest() {
        const Fill f = ring_[first_];
        first_ = (first_ + 1) % kAhead;
        --waiting_;
        return f;
    }
    // The waiting fills are looked up, in the order they came.
    void Catch() {
        while (waiting_ > 0) Place(TakeOldest());
    }
    void Place(const Fill& f) {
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
        e.index = uint16_t(fills_.size());
        fills_.push_back(f);
        area_ += Area(f.rect);
        if (void_ > fills_.size() / 2) Compact();
    }
    static bool Same(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    // The void fills go; the index must be made again after.
    void Squeeze() {
        size_t kept = 0;
        for (const Fill& f : fills_)
            if (!f.rect.empty()) fills_[kept++] = f;
        fills_.resize(kept);
        void_ = 0;
    }
    void Compact() {
        Squeeze();
        Reindex();
    }

    // Which fill is the latest of each area: an open-addressed table at
    // most half full, whose entries count only in their own generation, so
    // that forgetting them all costs nothing.  Its hash mixes the four edges
    // by multiplying and takes the product's high bits, so that a grid of
    // tiles, whose edges step by one pitch, spreads over the whole table
    // rather than piling up in runs that every later tile probes past (a
    // sum of the edges times small factors made runs of thousands for 8 or
    // 16 pixel tiles).  A spread table is read at random, so its entries are
    // kept small: a frame's look-ups miss the cache less.
    struct Entry {
        uint16_t index = 0;        // into fills_
        uint16_t generation = 0;   // counts when it is generation_
    };
    static_assert(kMax <= 65536, "a fill's index fits an entry");
    static constexpr size_t kMinSlots = 1024;
    static uint64_t Hash(const Rect& r) {
        constexpr uint64_t kOdd = 0x9E3779B97F4A7C15u;    // 2^64 / the golden ratio
        uint64_t h = uint32_t(r.left);
        h = (h * kOdd) ^ uint32_t(r.top);
        h = (h * kOdd) ^ uint32_t(r.right);
        h = (h * kOdd) ^ uint32_t(r.bottom);
        return h * kOdd;
    }
    Entry& Slot(const Rect& r) {
        const size_t mask = table_.size() - 1;
        size_t i = Hash(r) >> shift_;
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
            e = Entry{uint16_t(k), generation_};
        }
    }
    void Rehash(size_t slots) {
        table_.assign(slots, Entry{});
        shift_ = 64 - std::countr_zero(slots);
        generation_ = 1;
        Reindex();
    }

    std::vector<Fill> fills_;
    Fill ring_[kAhead];
    size_t first_ = 0, waiting_ = 0;
    std::vector<Entry> table_;
    uint16_t generation_ = 1;
    int shift_ = 64;      // a hash's high bits, as many as the table's size needs
    size_t used_ = 0;     // entries of this generation
    size_t void_ = 0;
    int64_t area_ = 0;
};

}  // namespace plat
