// sdl_x11_fill.h - areas of one colour painted by the X server itself.
//
// A fill that the X server paints costs it a write of each pixel; the same
// area sent as pixels costs the saver a copy into the window's surface and
// the server a copy out of it.  Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "../../../internal/damage.h"
#include "../sdl_blit.h"

namespace plat::backend::x11 {

class Fills {
public:
    virtual ~Fills() = default;
    // Paints the fills, in order, where the screen sits in a window of
    // hostW x hostH whose pixels have the given format.  The pixels the
    // window is sent from are not written: they are stale there until a
    // copy of the screen puts them right, so whoever sends them whole must
    // copy the screen into them first.  The requests wait in Xlib's buffer
    // for the put of pixels that follows, so that a frame reaches the X
    // server in one write.
    virtual void Draw(const std::vector<Fill>& fills, const sdl::Placement& p, int hostW, int hostH,
                      const SDL_PixelFormat* format) = 0;
    // Sends what the last Draw asked for, for a frame with no put after it.
    virtual void Flush() = 0;
};

// Fills for a window SDL shows on X; nullptr elsewhere (the fills are then
// copied as other drawing is).
std::unique_ptr<Fills> MakeFills(SDL_Window* window);

}  // namespace plat::backend::x11
