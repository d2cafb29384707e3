// painter.cpp - clipped pixel writes with damage tracking.
#include "painter.h"

#include <algorithm>

#include "region.h"
#include "screen.h"

namespace plat::gdi {

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kMonoThreshold = 128;   // luminance at and above which a colour becomes white
}  // namespace

// The weights add up to 100, so a grey keeps its own level: 0x808080 gives 128 and turns white.
// Pure green gives 150 and turns white, pure red gives 76 and turns black.
uint32_t MonoPixel(uint32_t pixel) {
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    int luminance = (r * 30 + g * 59 + b * 11) / 100;
    return luminance >= kMonoThreshold ? kWhite : 0;
}

// An empty clip, or one wholly outside the surface, leaves clip_ and bounds_ empty, and the
// drawing calls then write nothing.
Painter::Painter(Surface& surface, std::vector<Rect> clip, bool screen, bool mono)
    : surface_(surface), clip_(std::move(clip)), screen_(screen), mono_(mono) {
    // One rectangle (a bitmap's bounds, a window nothing covers) is cut in
    // place, with no new list: drawing calls come by the thousand a frame.
    if (clip_.size() == 1) {
        clip_[0] = clip_[0].intersect(surface.bounds());
        if (clip_[0].empty()) clip_.clear();
    } else {
        // Overlaps must go, because XorRect would otherwise flip a shared pixel twice and so leave
        // it unchanged.
        clip_ = Disjoint(ClipAll(clip_, surface.bounds()));
    }
    for (const Rect& c : clip_) bounds_ = bounds_.empty() ? c : Rect{std::min(bounds_.left, c.left),
                                                                   std::min(bounds_.top, c.top),
                                                                   std::max(bounds_.right, c.right),
                                                                   std::max(bounds_.bottom, c.bottom)};
}

// Span damage is reported once, here, as the box around everything touched; a painter kept alive
// delays that report.
Painter::~Painter() {
    if (touched_.empty()) return;
    if (screen_) TheScreen().AddDamage(touched_);
    else if (surface_.watcher) surface_.watcher->Add(touched_);
}

void Painter::Touch(const Rect& r) {
    // Nobody would be told, so the box is not kept up.
    if (!screen_ && !surface_.watcher) return;
    if (touched_.empty()) {
        touched_ = r;
        return;
    }
    touched_ = Rect{std::min(touched_.left, r.left), std::min(touched_.top, r.top),
                    std::max(touched_.right, r.right), std::max(touched_.bottom, r.bottom)};
}

// Fills go out at once with their colour instead of joining touched_, which has no place for a
// colour.
void Painter::TouchFill(const Rect& r, uint32_t pixel) {
    if (screen_) TheScreen().AddFill(r, pixel);
    else if (surface_.watcher) surface_.watcher->AddFill(r, pixel);
}

uint32_t Painter::PixelOf(uint32_t colorRef) const {
    // The top byte of a COLORREF is dropped, so only the three colour bytes reach the conversion.
    uint32_t p = PixelFromColorRef(colorRef & 0xFFFFFF);
    return mono_ ? MonoPixel(p) : p;
}

bool Painter::Visible(int x, int y) const {
    for (const Rect& c : clip_)
        if (c.contains(x, y)) return true;
    return false;
}

void Painter::FillSpan(int y, int x0, int x1, uint32_t pixel) {
    ForSpans(y, x0, x1, [pixel](uint32_t* row, int a, int b) { std::fill(row + a, row + b, pixel); });
}

void Painter::FillRect(const Rect& r, uint32_t pixel) {
    // The clip rectangles are disjoint: each part is filled, and touched, once.
    for (const Rect& c : clip_) {
        const Rect part = Intersect(r, c);
        if (part.empty()) continue;
        surface_.FillArea(part, pixel);
        TouchFill(part, pixel);
    }
}

void Painter::XorRect(const Rect& r, uint32_t mask) {
    // Cutting to bounds_ first keeps a huge rectangle from looping over rows that hold no clip;
    // ForSpans then does the exact cut.
    Rect c = Intersect(r, bounds_);
    for (int y = c.top; y < c.bottom; ++y)
        ForSpans(y, c.left, c.right, [mask](uint32_t* row, int a, int b) {
            for (int x = a; x < b; ++x) row[x] ^= mask;
        });
}

void Painter::Plot(int x, int y, uint32_t pixel) { FillSpan(y, x, x + 1, pixel); }

}  // namespace plat::gdi
