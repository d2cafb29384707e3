// sdl_backend.h - the pieces of the SDL backend that open the host display
// and translate host input into the system's terms.  Only the sdl_*.cpp
// files include this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaly/module_image.h"
#include "../display_scale.h"

namespace plat::backend::sdl {

// Starts SDL's video system on a driver that shows a person something (X
// or Wayland), never on SDL's offscreen or dummy ones; false, with error
// saying why, when none of those named can be opened.
bool StartVideo(std::string& error);
// The video system runs on X.
bool OnX();

// The bounding box of all the host's monitors, in the host's desktop
// coordinates: the area the saver covers.  Empty when SDL knows no monitor.
SDL_Rect DesktopBounds();

// The virtual-key code of a host key; 0xFF (the old system's "no key") for
// keys it had no code for, so that they still count as a key press.
int VirtualKeyFor(SDL_Keycode key);

// Appends the code points of UTF-8 text; malformed bytes are skipped.
void AppendCodePoints(std::string_view utf8, std::vector<char32_t>& out);

// Before SDL starts its video system: the class name the window manager,
// the taskbar and the desktop entry know the program's windows by.
void SetIdentityHints();
// Gives the window the program's icon, made from its own bitmap resources.
void SetProgramIcon(SDL_Window* window, const ModuleImage* program);
// Tells the window manager that the window keeps its size (minimum size =
// maximum size): no resizing, no maximising.
void KeepFixedSize(SDL_Window* window);

// The whole-pixel scale of the system's screen on that host display (see
// ChooseDisplayScale), from its size and dots per inch for the requested
// kScaleAuto; a requested scale it had to cut is said on stderr.
int ScaleOnDisplay(int requested, int display, int minW, int minH);
// What the host desktop says of that display's dots per inch (on X) and
// whether it is Wayland's; the size is left for the caller.
DisplayFacts DesktopFacts(int display);

}  // namespace plat::backend::sdl
