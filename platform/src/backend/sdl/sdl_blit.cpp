// sdl_blit.cpp - copies a part of the system's screen into the host
// window's surface, scaled up by whole pixels.
#include "sdl_blit.h"

#include <algorithm>
#include <cstring>

namespace plat::backend::sdl {
namespace {

// The host format that our 0x00RRGGBB pixels already are.
bool IsNativeFormat(const SDL_PixelFormat* f) {
    // Alpha is left out of the test on purpose: FillRow adds it with an OR, and LaidOutAsScreen
    // checks it separately.
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 && f->Bmask == 0x000000FF;
}

// Goes through memcpy because a pixel's address need not be aligned for a wider store, as with
// three-byte pixels.
void WritePixel(uint8_t* at, int bytes, Uint32 value) {
    switch (bytes) {
    case 4: std::memcpy(at, &value, 4); break;
    case 2: { const auto v = Uint16(value); std::memcpy(at, &v, 2); break; }
    case 3: std::memcpy(at, &value, 3); break;   // little-endian hosts only
    default: *at = uint8_t(value); break;
    }
}

// One host row from one screen row: host pixels x0 to x1, written from `to`
// on (the place of pixel x0).
void FillRow(const uint32_t* srcRow, const Placement& p, int x0, int x1, uint8_t* to, const SDL_PixelFormat* f) {
    const int bytes = f->BytesPerPixel;
    const Uint32 alpha = f->Amask;   // opaque where the host keeps alpha
    if (IsNativeFormat(f) && p.scale == 1) {
        // x0 lies inside the placed screen, so the index is never negative: with offsetX -80, host
        // column 0 reads screen column 80.
        std::memcpy(to, srcRow + (x0 - p.offsetX), size_t(x1 - x0) * 4);
        if (alpha) {
            auto* px = reinterpret_cast<uint32_t*>(to);
            for (int x = x0; x < x1; ++x) *px++ |= alpha;
        }
        return;
    }
    const bool native = IsNativeFormat(f);
    for (int x = x0; x < x1; ++x) {
        // With offsetX 10 and scale 3, host columns 10 to 12 read screen column 0 and column 13
        // reads column 1. Division rounds towards zero, so x must not lie left of offsetX;
        // HostArea's cut ensures that.
        const uint32_t rgb = srcRow[(x - p.offsetX) / p.scale];
        const Uint32 value = native ? (rgb | alpha)
                                    : SDL_MapRGB(f, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
        WritePixel(to + size_t(x - x0) * bytes, bytes, value);
    }
}

// Rectangles that do not meet give one with its edges crossed, so callers test empty() before
// using the result.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

Placement PlaceScreen(int screenW, int screenH, int hostW, int hostH) {
    Placement p;
    // A 640x480 screen in a 1920x1080 window gets min(3, 2) = 2 and offsets 320 and 60. A window
    // smaller than the screen would give 0, which is raised to 1 because the scale is a divisor
    // elsewhere.
    if (screenW > 0 && screenH > 0) p.scale = std::max(1, std::min(hostW / screenW, hostH / screenH));
    p.offsetX = (hostW - screenW * p.scale) / 2;
    p.offsetY = (hostH - screenH * p.scale) / 2;
    return p;
}

Rect HostArea(const Surface& screen, const Rect& area, const Placement& p, int hostW, int hostH) {
    // Cutting to the screen first matters, since the row copies read the source without bounds
    // checks of their own.
    const Rect src = Intersect(area, screen.bounds());
    if (src.empty()) return Rect{};
    // Right and bottom are exclusive, so they scale like the others: columns 10 to 12 at scale 2
    // and offset 320 become 340 to 344.
    return Rect{p.offsetX + src.left * p.scale, p.offsetY + src.top * p.scale, p.offsetX + src.right * p.scale,
                p.offsetY + src.bottom * p.scale}
        .intersect(Rect{0, 0, hostW, hostH});
}

void CopyHostArea(const Surface& screen, const Rect& dst, const Placement& p, uint8_t* to, size_t pitch,
                  const SDL_PixelFormat* f) {
    const size_t rowBytes = size_t(dst.width()) * f->BytesPerPixel;
    // No screen row is -1, so the first host row is always filled from the screen and the repeat
    // below never reaches above `to`.
    int lastSrcY = -1;
    for (int y = dst.top; y < dst.bottom; ++y, to += pitch) {
        const int srcY = (y - p.offsetY) / p.scale;
        if (srcY == lastSrcY) {   // the same screen row again: repeat the host row above
            std::memcpy(to, to - pitch, rowBytes);
            continue;
        }
        FillRow(screen.row(srcY), p, dst.left, dst.right, to, f);
        lastSrcY = srcY;
    }
}

bool CopyToHost(const Surface& screen, const Rect& area, const Placement& p, SDL_Surface* host, SDL_Rect* changed) {
    const Rect dst = HostArea(screen, area, p, host->w, host->h);
    if (dst.empty()) return false;
    // The cut to the host keeps dst.top and dst.left from being negative, which the casts to
    // size_t rely on.
    auto* at = static_cast<uint8_t*>(host->pixels) + size_t(dst.top) * size_t(host->pitch) +
               size_t(dst.left) * host->format->BytesPerPixel;
    CopyHostArea(screen, dst, p, at, size_t(host->pitch), host->format);
    *changed = SDL_Rect{dst.left, dst.top, dst.width(), dst.height()};
    return true;
}

void CopyAreasToHost(const Surface& screen, const std::vector<Rect>& areas, const Placement& p, SDL_Surface* host,
                     std::vector<SDL_Rect>& out) {
    out.clear();
    // One lock spans all the copies, as CopyToHost writes through the pixel pointer without
    // locking.
    if (SDL_MUSTLOCK(host)) SDL_LockSurface(host);
    for (const Rect& r : areas) {
        SDL_Rect changed;
        // Areas that do not show add nothing, so out can be shorter than areas.
        if (CopyToHost(screen, r, p, host, &changed)) out.push_back(changed);
    }
    if (SDL_MUSTLOCK(host)) SDL_UnlockSurface(host);
}

bool WindowSurface::Fetch(SDL_Window* window, bool* replaced) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    *replaced = false;
    if (!s) return false;
    // The size is compared too, because a new surface may be given the old one's address.
    if (s != pixels || s->w != w || s->h != h) {
        pixels = s;
        w = s->w;
        h = s->h;
        *replaced = true;
    }
    return true;
}

bool LaidOutAsScreen(const SDL_Surface* host, int w, int h) {
    // An alpha channel (a 32-bit visual) would make a compositor show the
    // screen's zero alpha as transparent; such hosts get opaque copies.
    return host->w == w && host->h == h && IsNativeFormat(host->format) && host->format->Amask == 0 &&
           host->pitch == w * 4 && !SDL_MUSTLOCK(host);
}

void SameAreasOnHost(const std::vector<Rect>& areas, int w, int h, std::vector<SDL_Rect>& out) {
    out.clear();
    const Rect bounds{0, 0, w, h};
    for (const Rect& a : areas) {
        // The screen is the host surface here, so coordinates carry over without scale or offset;
        // only the parts outside are cut.
        const Rect r = Intersect(a, bounds);
        if (!r.empty()) out.push_back(SDL_Rect{r.left, r.top, r.width(), r.height()});
    }
}

int SurfaceLossWatch::Note(void* self, SDL_Event* ev) {
    if (ev->type == SDL_WINDOWEVENT && ev->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        static_cast<SurfaceLossWatch*>(self)->lost_ = true;
    // SDL ignores an event watch's result; the event is still queued.
    return 0;
}

void ClearHost(SDL_Surface* host) {
    // SDL_MapRGB gives full alpha where the format has it, so the border is opaque black, which a
    // plain zero would not be.
    SDL_FillRect(host, nullptr, SDL_MapRGB(host->format, 0, 0, 0));
}

}  // namespace plat::backend::sdl
