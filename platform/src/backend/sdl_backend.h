// sdl_backend.h - the pieces of the SDL backend that translate host input
// into the system's terms.  Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::sdl {

// The virtual-key code of a host key; 0xFF (the old system's "no key") for
// keys it had no code for, so that they still count as a key press.
int VirtualKeyFor(SDL_Keycode key);

// The character the system's own key translation (a US layout) makes of a
// key press with this Shift and Caps Lock state; -1 when it makes none.
// Typed host text that matches it is left to that translation.
int UsCharForKey(int vk, bool shift, bool capsLock);

// Appends the ANSI (code page 1252) bytes of UTF-8 text; characters the
// set lacks, control characters and malformed sequences are dropped.
void AppendAnsiFromUtf8(std::string_view utf8, std::vector<uint8_t>& out);

}  // namespace plat::sdl
