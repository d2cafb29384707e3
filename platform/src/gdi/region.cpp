// region.cpp - rectangle arithmetic for clipping.
#include "region.h"

#include <algorithm>

namespace plat::gdi {

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Every empty result becomes the same default Rect, so callers never see one with its sides
    // crossed.
    if (r.empty()) return Rect{};
    return r;
}

Rect Offset(const Rect& r, int dx, int dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Cutting {3,3,6,6} out of {0,0,10,10} appends {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}:
// areas 30, 40, 9 and 12, which is 100 less the hole's 9. The pieces do not overlap. A hole that
// covers r appends nothing.
void SubtractInto(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
    if (r.empty()) return;
    Rect cut = Intersect(r, hole);
    if (cut.empty()) {
        out.push_back(r);
        return;
    }
    // Bands above and below the hole span the whole width; the two side
    // pieces only the hole's rows.
    if (cut.top > r.top) out.push_back(Rect{r.left, r.top, r.right, cut.top});
    if (cut.bottom < r.bottom) out.push_back(Rect{r.left, cut.bottom, r.right, r.bottom});
    if (cut.left > r.left) out.push_back(Rect{r.left, cut.top, cut.left, cut.bottom});
    if (cut.right < r.right) out.push_back(Rect{cut.right, cut.top, r.right, cut.bottom});
}

std::vector<Rect> Subtract(const std::vector<Rect>& from, const Rect& hole) {
    std::vector<Rect> out;
    for (const Rect& r : from) SubtractInto(r, hole, out);
    return out;
}

// Earlier rectangles are kept whole and later ones lose what is already taken, so the result
// depends on the order of the input, though the area covered does not.
std::vector<Rect> Disjoint(const std::vector<Rect>& rects) {
    std::vector<Rect> out;
    for (const Rect& r : rects) {
        std::vector<Rect> pieces;
        if (!r.empty()) pieces.push_back(r);
        for (const Rect& taken : out) {
            if (pieces.empty()) break;
            pieces = Subtract(pieces, taken);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

// Overlaps survive this step; Painter passes the result on to Disjoint.
std::vector<Rect> ClipAll(const std::vector<Rect>& rects, const Rect& limit) {
    std::vector<Rect> out;
    for (const Rect& r : rects) {
        Rect c = Intersect(r, limit);
        if (!c.empty()) out.push_back(c);
    }
    return out;
}

}  // namespace plat::gdi
