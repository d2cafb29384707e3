// damage.h - what changed in a surface: a list of rectangles, merged only
// where one rectangle costs less to copy and send than two.  The screen's
// damage (what a backend presents) and a module's (what it tells its
// saver it drew) are both kept so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surface.h"

namespace plat {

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
    std::vector<Rect> Take() {
        std::vector<Rect> out;
        out.swap(boxes_);
        return out;
    }
    bool empty() const { return boxes_.empty(); }
    const std::vector<Rect>& boxes() const { return boxes_; }

private:
    static int64_t Area(const Rect& r) { return r.empty() ? 0 : int64_t(r.width()) * r.height(); }

    std::vector<Rect> boxes_;
};

}  // namespace plat
