// sdl_x11_put.h - the host window's pixels sent to the X server out of
// shared memory of our own, without waiting for the server to take them.
//
// SDL's window surface on X sends its updates out of shared memory too, but
// ends every one with XSync: a round trip to the X server each frame, one
// more wake-up and a reply to read for a frame of a few microseconds of
// drawing.  Here a present copies the damaged areas into a segment, asks the
// server to put them into the window and to say when it has read them (a
// completion event), and flushes.  The segment is written again only once
// that word has come; at a frame every 16 ms it has long come by the next
// present, read with whatever else the connection brought, and only a
// present that finds it missing waits.
//
// The segment holds a frame's damage, not the window's picture: the screen
// keeps storage of its own, since the program draws into the screen whenever
// it runs, and memory the server may still be reading must not change under
// it.  So the segment stays small whatever the screen's size, and damage
// larger than it goes in rounds, each waiting for the one before to be read.
// Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "../../../internal/surface.h"
#include "../sdl_blit.h"

namespace plat::backend::x11 {

class SharedMemoryPut {
public:
    virtual ~SharedMemoryPut() = default;
    // The format of the window's pixels (0x00RRGGBB), for fills into it.
    virtual const SDL_PixelFormat* Format() const = 0;
    // Sends the areas of the screen, shown where p places it in a window of
    // hostW x hostH, and flushes: what Xlib holds for the window (its fills)
    // goes first, in the same write.  Returns once they are sent, not shown.
    virtual void Put(const Surface& screen, const std::vector<Rect>& areas, const sdl::Placement& p, int hostW,
                     int hostH) = 0;
    // Sends the whole window: the screen, and black around it.
    virtual void PutAll(const Surface& screen, const sdl::Placement& p, int hostW, int hostH) = 0;
};

// The put for a window SDL shows on X; nullptr where SDL's window surface
// does the job instead: another video driver, an X server without MIT-SHM or
// one that can't map our memory (a remote display, a server that refuses
// the segment), a window whose pixels are not 24-bit 0xRRGGBB, or a build
// without X of its own.  One window has one at a time.
std::unique_ptr<SharedMemoryPut> MakeSharedMemoryPut(SDL_Window* window);

}  // namespace plat::backend::x11
