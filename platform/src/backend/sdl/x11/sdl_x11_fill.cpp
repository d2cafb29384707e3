// sdl_x11_fill.cpp - fills drawn with XFillRectangles on SDL's own X
// connection, so that they reach the server in order with the window
// surface's puts, which SDL sends on the same connection.
#include "sdl_x11_fill.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <utility>

#include "../sdl_backend.h"

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

namespace plat::backend::x11 {
namespace {

// X rectangles are 16-bit: positions signed, sizes unsigned.
constexpr int kMaxCoordinate = 32767;
// Comparisons per fill the overlap test may make before it gives up.
constexpr size_t kOverlapChecksPerFill = 16;

bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether no two fills overlap, so that their order does not matter; byTop
// gets their indices sorted by top edge (a picture drawn from the top down,
// as tiles usually are, is in that order already and is not sorted).  A list
// too tangled to tell cheaply counts as overlapping.
bool Disjoint(const std::vector<Fill>& fills, std::vector<uint32_t>& byTop) {
    byTop.resize(fills.size());
    for (uint32_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
    auto higher = [&](uint32_t a, uint32_t b) { return fills[a].rect.top < fills[b].rect.top; };
    if (!std::is_sorted(byTop.begin(), byTop.end(), higher)) std::sort(byTop.begin(), byTop.end(), higher);
    size_t budget = kOverlapChecksPerFill * fills.size();
    for (size_t i = 0; i < byTop.size(); ++i) {
        const Rect& a = fills[byTop[i]].rect;
        for (size_t j = i + 1; j < byTop.size() && fills[byTop[j]].rect.top < a.bottom; ++j) {
            if (budget-- == 0 || Overlap(a, fills[byTop[j]].rect)) return false;
        }
    }
    return true;
}

class ServerFills final : public Fills {
public:
    ServerFills(Display* display, Window window) : display_(display), window_(window) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
    }
    ~ServerFills() override {
        if (gc_) XFreeGC(display_, gc_);
    }

    void Draw(const std::vector<Fill>& fills, const sdl::Placement& p, int hostW, int hostH,
              const SDL_PixelFormat* format) override {
        if (!gc_) return;
        const Rect hostBounds{0, 0, std::min(hostW, kMaxCoordinate), std::min(hostH, kMaxCoordinate)};
        // Fills that overlap none of the others go grouped by colour, one
        // request per colour (a demo's tiles, say); else in the order drawn,
        // one request per run of one colour.
        drawn_ = false;
        order_.clear();
        if (Disjoint(fills, order_)) {
            GroupByColour(fills);
        } else {
            for (uint32_t k = 0; k < order_.size(); ++k) order_[k] = k;
        }
        size_t i = 0;
        while (i < order_.size()) {
            const uint32_t pixel = fills[order_[i]].pixel;
            batch_.clear();
            for (; i < order_.size() && fills[order_[i]].pixel == pixel; ++i) {
                const Rect& r = fills[order_[i]].rect;
                const Rect at = Rect{p.offsetX + r.left * p.scale, p.offsetY + r.top * p.scale,
                                     p.offsetX + r.right * p.scale, p.offsetY + r.bottom * p.scale}
                                    .intersect(hostBounds);
                if (at.empty()) continue;
                batch_.push_back(XRectangle{short(at.left), short(at.top), static_cast<unsigned short>(at.width()),
                                            static_cast<unsigned short>(at.height())});
            }
            if (batch_.empty()) continue;
            XSetForeground(display_, gc_, SDL_MapRGB(format, uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)));
            XFillRectangles(display_, window_, gc_, batch_.data(), int(batch_.size()));
            drawn_ = true;
        }
        // No flush here: the fills go out with the present's put of the
        // same frame, in one write that wakes the X server once, or by
        // Flush when there is no put.
    }

    void Flush() override {
        if (drawn_) XFlush(display_);
        drawn_ = false;
    }

private:
    // order_ (the fills from the top down) is grouped by colour, keeping that
    // order within each colour: a radix sort on the colour's three bytes, the lowest first,
    // each pass keeping the order of the one before (a few passes over the
    // list and a count of 256, where a comparison sort costs a frame's
    // hundreds of fills many times over).
    void GroupByColour(const std::vector<Fill>& fills) {
        spare_.resize(order_.size());
        for (int shift = 0; shift < 24; shift += 8) {
            std::array<uint32_t, 256> start{};
            for (uint32_t k : order_) ++start[(fills[k].pixel >> shift) & 0xFF];
            uint32_t at = 0;
            for (uint32_t& n : start) at += std::exchange(n, at);
            for (uint32_t k : order_) spare_[start[(fills[k].pixel >> shift) & 0xFF]++] = k;
            order_.swap(spare_);
        }
    }

    Display* display_;
    Window window_;
    GC gc_ = nullptr;
    bool drawn_ = false;    // the last Draw sent a request
    std::vector<XRectangle> batch_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> spare_;    // the radix sort's other half
};

}  // namespace

std::unique_ptr<Fills> MakeFills(SDL_Window* window) {
    if (!sdl::OnX() || !window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return std::make_unique<ServerFills>(info.info.x11.display, info.info.x11.window);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
std::unique_ptr<Fills> MakeFills(SDL_Window*) { return nullptr; }
}  // namespace plat::backend::x11

#endif
