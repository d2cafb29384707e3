// sdl_scale.cpp - the whole-pixel scale of the system's screen on the host
// display, from the dots per inch the host's desktop says it has.
#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../display_scale.h"
#include "sdl_backend.h"

namespace plat::backend::sdl {
namespace {

constexpr float kMillimetresPerInch = 25.4f;

// On X: the desktop's own choice (the Xft.dpi resource, which desktops set
// for a screen of many dots per inch), else the monitor's size as RandR
// reports it (through SDL), else the size the X screen claims.  0 when
// nothing tells.
float XDpi(int display) {
    float dpi = 0;
    Display* x = XOpenDisplay(nullptr);
    if (x) {
        if (const char* xft = XGetDefault(x, "Xft", "dpi")) dpi = std::strtof(xft, nullptr);
        if (dpi <= 0 && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0;
        const int screen = DefaultScreen(x);
        if (dpi <= 0 && DisplayWidthMM(x, screen) > 0)
            dpi = float(DisplayWidth(x, screen)) * kMillimetresPerInch / float(DisplayWidthMM(x, screen));
        XCloseDisplay(x);
    }
    return dpi;
}

}  // namespace

float DesktopDpi(int display) {
    // A Wayland compositor scales a client's window by its output's own
    // factor already: on top of that the screen stays at one pixel each.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0 ? XDpi(display) : 0;
}

int ScaleOnDisplay(int requested, int display, int minW, int minH) {
    const float dpi = requested == kScaleAuto ? DesktopDpi(display) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) mode.w = mode.h = 0;
    return ChooseDisplayScale(requested, dpi, mode.w, mode.h, minW, minH);
}

}  // namespace plat::backend::sdl
