// sdl_x11_keys.cpp - the X keyboard as the X server has it, on SDL's own
// connection.
#include "sdl_x11_keys.h"

#include <SDL_syswm.h>

#include "../../../../include/system16.h"

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plat::backend::x11 {
namespace {

// The X modifier (its index in the modifier map) a virtual key stands for;
// -1 for the others.  Alt is Mod1 on every layout of the X server's data.
int ModifierIndexOf(int vk) {
    switch (vk) {
    case VK_SHIFT: return ShiftMapIndex;
    case VK_CONTROL: return ControlMapIndex;
    case VK_MENU: return Mod1MapIndex;
    default: return -1;
    }
}

class Keys final : public X11Keys {
public:
    explicit Keys(Display* display) : display_(display) {}

    void Note(const SDL_SysWMmsg& message) override {
        if (message.subsystem != SDL_SYSWM_X11) return;
        const XEvent& e = message.msg.x11.event;
        if (e.type != KeyPress && e.type != KeyRelease) return;
        const KeySym sym = XkbKeycodeToKeysym(display_, KeyCode(e.xkey.keycode), XkbGroupForCoreState(e.xkey.state), 0);
        level3_ = sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
    }

    bool TakeLevel3Shift() override {
        const bool was = level3_;
        level3_ = false;
        return was;
    }

    bool ModifierHeld(int vk) override {
        const int index = ModifierIndexOf(vk);
        if (index < 0) return false;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        XModifierKeymap* map = XGetModifierMapping(display_);
        if (!map) return true;   // nothing tells: the key stays as it was
        bool held = false;
        for (int i = 0; i < map->max_keypermod && !held; ++i) {
            const KeyCode code = map->modifiermap[index * map->max_keypermod + i];
            held = code && (keys[code / 8] & (1 << (code % 8)));
        }
        XFreeModifiermap(map);
        return held;
    }

private:
    Display* display_;
    bool level3_ = false;
};

}  // namespace

std::unique_ptr<X11Keys> MakeX11Keys(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::make_unique<Keys>(info.info.x11.display);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
std::unique_ptr<X11Keys> MakeX11Keys(SDL_Window*) { return nullptr; }
}  // namespace plat::backend::x11

#endif
