// sdl_scale.cpp - the whole-pixel scale of the system's screen on the host
// display, from what the host's desktop says of it.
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
// reports it (through SDL), else the size the X screen claims.  Only the
// first is the desktop's word; the others are measures, which an X server
// that knows no better makes up.
void ReadXDpi(int display, DisplayFacts& facts) {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return;
    if (const char* xft = XGetDefault(x, "Xft", "dpi")) facts.dpi = std::strtof(xft, nullptr);
    facts.desktopSaysDpi = facts.dpi > 0;
    if (facts.dpi <= 0 && SDL_GetDisplayDPI(display, &facts.dpi, nullptr, nullptr) != 0) facts.dpi = 0;
    const int screen = DefaultScreen(x);
    if (facts.dpi <= 0 && DisplayWidthMM(x, screen) > 0)
        facts.dpi = float(DisplayWidth(x, screen)) * kMillimetresPerInch / float(DisplayWidthMM(x, screen));
    XCloseDisplay(x);
}

}  // namespace

DisplayFacts DesktopFacts(int display) {
    DisplayFacts facts;
    // A Wayland compositor scales a client's window by its output's own
    // factor already: on top of that the screen stays at one pixel each.
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.wayland = driver && std::strcmp(driver, "wayland") == 0;
    if (driver && std::strcmp(driver, "x11") == 0) ReadXDpi(display, facts);
    return facts;
}

int ScaleOnDisplay(int requested, int display, int minW, int minH) {
    DisplayFacts facts = requested == kScaleAuto ? DesktopFacts(display) : DisplayFacts{};
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        facts.width = mode.w;
        facts.height = mode.h;
    }
    const ScaleChoice choice = ChooseDisplayScale(requested, facts, minW, minH);
    SayScaleCut(requested, choice, facts, minW, minH);
    return choice.scale;
}

}  // namespace plat::backend::sdl
