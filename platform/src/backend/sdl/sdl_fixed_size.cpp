// sdl_fixed_size.cpp - a window of one size only: the options dialog's
// window shows a screen of a fixed size, so the window manager is told that
// it can be neither resized nor maximised (its minimum size is its maximum),
// and offers no button or action that would do nothing.
#include <SDL.h>

#include "sdl_backend.h"

namespace plat::backend::sdl {

void KeepFixedSize(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowMinimumSize(window, w, h);
    SDL_SetWindowMaximumSize(window, w, h);
}

}  // namespace plat::backend::sdl
