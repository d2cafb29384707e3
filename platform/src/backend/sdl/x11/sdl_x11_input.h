// sdl_x11_input.h - whether SDL has anything new to read from its X
// connection, found without SDL's own event pump.  SDL's pump reads the
// connection several times over and runs its whole event machinery even
// when nothing came; a display polled once a frame asks here first.
// Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

namespace plat::backend::x11 {

// SDL's X connection of a window; nullptr when the window is not on X or
// the build has no X of its own (then SDL must always be asked).
void* ConnectionOf(SDL_Window* window);

// Whether the connection has events SDL has not yet taken, read from its
// socket now if they were not read already; true without a connection.
// Requests waiting in Xlib's buffer are sent on the way, as SDL's pump would.
bool InputWaiting(void* connection);

// Rings the X server's bell (the keyboard's, at its own volume) on the
// connection; nothing without one.
void RingBell(void* connection);

}  // namespace plat::backend::x11
