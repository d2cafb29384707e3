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

// The modifiers (kShift, kControl, kAlt of X11Keys) a key of this keysym
// holds; the level-3 shift is Ctrl and Alt, as the system is told of it.
unsigned ModifiersOf(KeySym sym) {
    switch (sym) {
    case XK_Shift_L: case XK_Shift_R: return X11Keys::kShift;
    case XK_Control_L: case XK_Control_R: return X11Keys::kControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return X11Keys::kAlt;
    case XK_ISO_Level3_Shift: case XK_Mode_switch: return X11Keys::kControl | X11Keys::kAlt;
    default: return 0;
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

    unsigned ModifiersHeld() override {
        char keys[32] = {};
        if (!XQueryKeymap(display_, keys)) return kShift | kControl | kAlt;   // nothing tells: as they were
        unsigned held = 0;
        for (int code = 8; code < 256; ++code)
            if (keys[code / 8] & (1 << (code % 8))) held |= ModifiersOf(XkbKeycodeToKeysym(display_, KeyCode(code), 0, 0));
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
