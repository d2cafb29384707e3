// damage.h - what changed in a surface: areas filled with one colour, and a
// list of rectangles, merged only where one rectangle costs less to copy and
// send than two.  The screen's damage (what a backend presents) and a
// module's (what it tells its saver it drew) are both kept so.
//
// A fill travels as its colour, not its pixels: whoever shows the surface
// can paint it as a fill of its own (the X server fills a rectangle far
// cheaper than it copies one).  Fills are shown first, in the order drawn,
// and the rectangles are then copied from the surface as it is now; that
// is right whatever order the drawing came in, since a copy takes the
// surface's final pixels and a fill that later drawing covered is painted
// over by the copy of that drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surface.h"

namespace plat {

// What a region hands on: fills to paint first, then rectangles to copy.
struct Damage {
    std::vector<Fill> fills;
    std::vector<Rect> boxes;
    // Every changed area as a rectangle to copy, for whoever paints no fills.
    std::vector<Rect> AllBoxes() const {
        std::vector<Rect> all;
        all.reserve(fills.size() + boxes.size());
        for (const Fill& f : fills) all.push_back(f.rect);
        all.insert(all.end(), boxes.begin(), boxes.end());
        return all;
    }
};

class DamageRegion {
public:
    // What one more rectangle costs whoever copies or sends them, counted
    // in pixels (a few short rows of a copy, a request to the host): a
    // rectangle that would take in fewer extra pixels than this by growing
    // over a new one does so; else the new one stays a rectangle of its own.
    static constexpr int64_t kBoxCost = 256;
    // A new rectangle is compared with this many of the latest only: drawing
    // goes on where it was, and the list stays cheap to grow.
    static constexpr size_t kLookBack = 8;
    // Past this many rectangles, one more costs more than all of them merged.
    static constexpr size_t kMaxBoxes = 8192;
    // Fills smaller than this many pixels are copied as other drawing is:
    // a request of their own would cost more than their pixels.
    static constexpr int64_t kMinFillArea = 1024;
    // Past this many fills (a whole 5120 x 3840 screen of small tiles), or
    // once they add up to more than the surface (they overlap: a clear,
    // then drawing over it), they are copied too.
    static constexpr size_t kMaxFills = FillList::kMax;

    // The surface's size in pixels, which the fills are kept within.
    explicit DamageRegion(int64_t surfaceArea = 0) : surfaceArea_(surfaceArea) {}
    void SetSurfaceArea(int64_t area) { surfaceArea_ = area; }

    void Add(const Rect& r) {
        if (r.empty()) return;
        const size_t first = boxes_.size() > kLookBack ? boxes_.size() - kLookBack : 0;
        for (size_t i = boxes_.size(); i-- > first;) {
            Rect& box = boxes_[i];
            const Rect both = box.unite(r);
            // Pixels the merged rectangle takes in that neither of the two held.
            const int64_t waste = Area(both) - (Area(box) + Area(r) - Area(box.intersect(r)));
            if (waste <= kBoxCost) {
                box = both;
                return;
            }
        }
        boxes_.push_back(r);
        if (boxes_.size() > kMaxBoxes) {
            Rect all;
            for (const Rect& box : boxes_) all = all.unite(box);
            boxes_.assign(1, all);
        }
    }
    // An area filled with one colour.  Fills are kept as they come; only
    // when they add up to more than the surface (or too many) are the ones
    // that later fills of the same area made void dropped, and if that is
    // not enough they become rectangles to copy.
    void AddFill(const Rect& r, uint32_t pixel) {
        if (r.empty()) return;
        const int64_t area = Area(r);
        if (area < kMinFillArea) return Add(r);
        fills_.push_back(Fill{r, pixel});
        fillArea_ += area;
        if (fills_.size() <= kMaxFills && (fillArea_ <= surfaceArea_ || fills_.size() < nextSift_)) return;
        if (!DropVoidFills() || fills_.size() > kMaxFills || fillArea_ > surfaceArea_) FoldFills();
        // Sifted again only once the list has grown by half: a list that
        // keeps overflowing by a few is not sifted at every fill.
        nextSift_ = fills_.size() + fills_.size() / 2;
    }
    Damage Take() {
        // What is handed on keeps within the surface's area.
        if (fillArea_ > surfaceArea_ && (!DropVoidFills() || fillArea_ > surfaceArea_)) FoldFills();
        Damage out;
        out.fills.swap(fills_);
        out.boxes.swap(boxes_);
        fillArea_ = 0;
        nextSift_ = 0;
        return out;
    }
    bool empty() const { return boxes_.empty() && fills_.empty(); }
    const std::vector<Rect>& boxes() const { return boxes_; }

private:
    static int64_t Area(const Rect& r) { return r.empty() ? 0 : int64_t(r.width()) * r.height(); }

    // False when they are more than a list holds.
    bool DropVoidFills() {
        FillList kept;
        for (const Fill& f : fills_)
            if (!kept.Add(f)) return false;
        fillArea_ = kept.area();
        fills_ = kept.Take();
        return true;
    }
    // The fills become rectangles to copy.
    void FoldFills() {
        std::vector<Fill> fills;
        fills.swap(fills_);
        fillArea_ = 0;
        for (const Fill& f : fills) Add(f.rect);
    }

    std::vector<Fill> fills_;
    std::vector<Rect> boxes_;
    int64_t fillArea_ = 0;
    int64_t surfaceArea_ = 0;
    size_t nextSift_ = 0;    // the size at which fills past the area are sifted again
};

}  // namespace plat
