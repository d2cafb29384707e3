// sdl_x11_input.cpp - a look at SDL's X connection: anything to read?
#include "sdl_x11_input.h"

#include <SDL_syswm.h>

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

namespace plat::backend::x11 {

void* ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// One read of the socket, which also takes in what came; a connection that
// failed is Xlib's to report (its handler ends the process).
bool InputWaiting(void* connection) {
    auto* display = static_cast<Display*>(connection);
    return !display || XEventsQueued(display, QueuedAfterFlush) > 0;
}

void RingBell(void* connection) {
    auto* display = static_cast<Display*>(connection);
    if (!display) return;
    XBell(display, 0);
    XFlush(display);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
void* ConnectionOf(SDL_Window*) { return nullptr; }
bool InputWaiting(void*) { return true; }
void RingBell(void*) {}
}  // namespace plat::backend::x11

#endif
