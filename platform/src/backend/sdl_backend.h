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

// Appends the ANSI (code page 1252) bytes of UTF-8 text; characters the
// set lacks, control characters and malformed sequences are dropped.
void AppendAnsiFromUtf8(std::string_view utf8, std::vector<uint8_t>& out);

}  // namespace plat::sdl
