// region.h - rectangle arithmetic for clipping: intersections and the
// parts of a rectangle that remain when others are cut out of it.
#pragma once

#include <vector>

#include "../internal/surface.h"

namespace plat::gdi {

Rect Intersect(const Rect& a, const Rect& b);
Rect Offset(const Rect& r, int dx, int dy);
// The parts of r outside hole (at most four rectangles).
void SubtractInto(const Rect& r, const Rect& hole, std::vector<Rect>& out);
std::vector<Rect> Subtract(const std::vector<Rect>& from, const Rect& hole);
// The same area as rects, as rectangles that do not overlap, empty ones dropped.
std::vector<Rect> Disjoint(const std::vector<Rect>& rects);
// Each rectangle cut to limit; empty results dropped.
std::vector<Rect> ClipAll(const std::vector<Rect>& rects, const Rect& limit);

}  // namespace plat::gdi
