// sdl_blit.h - where the system's screen sits in the host window, and the
// copy of its changed parts.  Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <atomic>
#include <vector>

#include "../../internal/surface.h"

namespace plat::backend::sdl {

// The screen shown at a whole-pixel scale, centred in the host window.  An
// offset is negative when the screen is larger than the window (its middle
// shows).
struct Placement {
    int scale = 1;
    int offsetX = 0, offsetY = 0;
    // Host window point -> screen point (may lie outside the screen).
    int ToScreenX(int hostX) const { return FloorDiv(hostX - offsetX, scale); }
    int ToScreenY(int hostY) const { return FloorDiv(hostY - offsetY, scale); }
    // Screen point -> the middle of its host pixels.
    int ToHostX(int x) const { return offsetX + x * scale + scale / 2; }
    int ToHostY(int y) const { return offsetY + y * scale + scale / 2; }
private:
    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

Placement PlaceScreen(int screenW, int screenH, int hostW, int hostH);

// The host rectangle that area of the screen covers where p places it, cut
// to a host of hostW x hostH; empty when nothing of the area shows.
Rect HostArea(const Surface& screen, const Rect& area, const Placement& p, int hostW, int hostH);
// Writes the screen's pixels that the host rectangle dst shows (where p
// places the screen) in format f: rows of dst's width from `to` on (the place
// of dst's top-left pixel), pitch bytes apart.
void CopyHostArea(const Surface& screen, const Rect& dst, const Placement& p, uint8_t* to, size_t pitch,
                  const SDL_PixelFormat* f);

// Copies area of the screen into host; changed receives the host rectangle
// written.  False when nothing of the area shows.
bool CopyToHost(const Surface& screen, const Rect& area, const Placement& p, SDL_Surface* host, SDL_Rect* changed);

// Copies each area of the screen into host, locked as SDL asks; out
// receives the host rectangles written, for SDL_UpdateWindowSurfaceRects.
void CopyAreasToHost(const Surface& screen, const std::vector<Rect>& areas, const Placement& p, SDL_Surface* host,
                     std::vector<SDL_Rect>& out);

// A host window's own surface, which SDL replaces when the window's size
// changes.
struct WindowSurface {
    SDL_Surface* pixels = nullptr;
    int w = 0, h = 0;
    // Fetches the window's surface; *replaced says it is not the one (or not
    // of the size) fetched before, so that nothing of the picture is in it.
    bool Fetch(SDL_Window* window, bool* replaced);
};

// The host surface holds pixels exactly as a screen of w x h keeps them
// (0x00RRGGBB rows back to back, no alpha the host would read, no locking),
// so that it can be the screen's storage itself.
bool LaidOutAsScreen(const SDL_Surface* host, int w, int h);

// The damaged areas of a screen of w x h that is the host surface itself,
// as the host rectangles to send.
void SameAreasOnHost(const std::vector<Rect>& areas, int w, int h, std::vector<SDL_Rect>& out);

// Tells when SDL has given up its window surfaces: a window's size changed.
// SDL notes that as it queues the event, before the program sees it, and
// frees the surface in the next SDL_GetWindowSurface; so a surface lent to
// the screen is taken back before that fetch.  Made once SDL's video runs,
// and ended before it stops.
class SurfaceLossWatch {
public:
    SurfaceLossWatch() { SDL_AddEventWatch(Note, this); }
    ~SurfaceLossWatch() { SDL_DelEventWatch(Note, this); }
    SurfaceLossWatch(const SurfaceLossWatch&) = delete;
    SurfaceLossWatch& operator=(const SurfaceLossWatch&) = delete;
    // True once after each loss.
    bool Take() { return lost_.exchange(false); }

private:
    // Called on the thread that pumps SDL's events.
    static int Note(void* self, SDL_Event* ev);
    std::atomic<bool> lost_{false};
};

// Paints the whole host surface black (the border around a scaled screen).
void ClearHost(SDL_Surface* host);

}  // namespace plat::backend::sdl
