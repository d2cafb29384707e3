// sdl_host.cpp - which host display SDL opens, and how large its desktop is.
//
// Only drivers that show a person something are tried: X when DISPLAY is
// set, Wayland when WAYLAND_DISPLAY is, or the ones SDL_VIDEODRIVER names.
// SDL on its own would go on to its offscreen and dummy drivers, where a
// saver would run unseen, holding its one-copy lock, for ever.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdl_backend.h"
#include "x11/sdl_x11_cover.h"

namespace plat::backend::sdl {
namespace {

bool Named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

bool IsRealDriver(const std::string& name) { return name == "x11" || name == "wayland"; }

// "x11 on DISPLAY=:5": the driver and the display it was to open.
std::string Described(const std::string& driver) {
    const char* variable = driver == "x11" ? "DISPLAY" : "WAYLAND_DISPLAY";
    const char* value = std::getenv(variable);
    return driver + " on " + variable + "=" + (value ? value : "");
}

// The drivers to try, in order; empty (with error set) when there are none.
std::vector<std::string> DriversToTry(std::string& error) {
    std::vector<std::string> drivers;
    if (const char* forced = std::getenv("SDL_VIDEODRIVER"); forced && *forced) {
        const std::string list = forced;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string name = list.substr(start, end - start);
            if (!IsRealDriver(name)) {
                error = "SDL_VIDEODRIVER names '" + name + "', which shows nothing on a screen (x11 or wayland do)";
                return {};
            }
            drivers.push_back(name);
            start = end + 1;
        }
        return drivers;
    }
    if (Named("DISPLAY")) drivers.push_back("x11");
    if (Named("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    if (drivers.empty()) error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return drivers;
}

}  // namespace

bool StartVideo(std::string& error) {
    const std::vector<std::string> drivers = DriversToTry(error);
    if (drivers.empty()) return false;
    // Without a session bus, D-Bus would start one (dbus-launch, a process
    // of its own, on the way to the cover) for SDL's input-method and
    // screen-saver calls, which the saver does without: SDL is told there is
    // none while it starts.  Called before the program's task starts.
    const bool noBus = !Named("DBUS_SESSION_BUS_ADDRESS");
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::string reasons;
    bool started = false;
    for (const std::string& driver : drivers) {
        if (driver == "x11") x11::SurviveXErrorsFromTheStart();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            started = true;
            break;
        }
        if (!reasons.empty()) reasons += "; ";
        reasons += Described(driver) + ": " + SDL_GetError();
    }
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!started) error = reasons;
    return started;
}

bool OnX() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string(driver) == "x11";
}

SDL_Rect DesktopBounds() {
    SDL_Rect all{0, 0, 0, 0};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
        if (all.w == 0) all = r;
        else SDL_UnionRect(&all, &r, &all);
    }
    const SDL_Rect screen = x11::XScreenBounds();
    if (screen.w > 0 && screen.h > 0) SDL_UnionRect(&all, &screen, &all);
    return all;
}

}  // namespace plat::backend::sdl
