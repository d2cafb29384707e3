// sdl_x11_keys.cpp - the X keyboard as the X server has it, on SDL's own
// connection.
#include "sdl_x11_keys.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../../../../include/system16.h"

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plat::backend::x11 {
namespace {

// The modifiers (kShift, kControl, kAlt of Keys) a key of this keysym
// holds; the level-3 shift is Ctrl and Alt, as the system is told of it.
unsigned ModifiersOf(KeySym sym) {
    switch (sym) {
    case XK_Shift_L: case XK_Shift_R: return Keys::kShift;
    case XK_Control_L: case XK_Control_R: return Keys::kControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return Keys::kAlt;
    case XK_ISO_Level3_Shift: case XK_Mode_switch: return Keys::kControl | Keys::kAlt;
    default: return 0;
    }
}

// What a private action of the X server's does to grabs; nullptr for the
// ones that leave them alone (the video modes, the logs of grabs and windows).
const char* GrabBreak(const XkbAction& action) {
    if (action.type != XkbSA_XFree86Private) return nullptr;
    const auto& data = action.any.data;
    if (std::memcmp(data, "Ungrab", 6) == 0) return "ends the saver's hold of the keyboard and pointer";
    if (std::memcmp(data, "ClsGrb", 6) == 0) return "makes the X server end the saver's connection: the desktop shows";
    return nullptr;
}

// The modifiers that choose this level of the key's type, as the key is named.
std::string LevelModifiers(const XkbKeyTypeRec& type, int level) {
    if (level == 0) return "";
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& e = type.map[i];
        if (!e.active || e.level != level) continue;
        std::string mods;
        const unsigned mask = e.mods.mask;
        if (mask & ShiftMask) mods += "Shift+";
        if (mask & ControlMask) mods += "Ctrl+";
        if (mask & Mod1Mask) mods += "Alt+";
        if (mask & Mod5Mask) mods += "AltGr+";
        if (mask & Mod2Mask) mods += "NumLock+";
        return mods;
    }
    return "?+";
}

void WarnOfKey(XkbDescPtr xkb, int code, int group, int level, const char* what) {
    const char* base = XKeysymToString(XkbKeySymEntry(xkb, code, 0, group));
    const char* action = XKeysymToString(XkbKeySymEntry(xkb, code, level, group));
    const std::string mods = LevelModifiers(*XkbKeyKeyType(xkb, code, group), level);
    std::fprintf(stderr, "tessaly: the keyboard map lets %s%s (%s) break the lock: it %s\n", mods.c_str(),
                 base ? base : "?", action ? action : "a private action", what);
}

class DisplayKeys final : public Keys {
public:
    explicit DisplayKeys(Display* display) : display_(display) {}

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

void WarnOfGrabBreakingKeys(SDL_Window* window) {
    static bool warned = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (warned || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    warned = true;
    Display* display = info.info.x11.display;
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (!xkb) return;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (!XkbKeyHasActions(xkb, code)) continue;
        for (int group = 0; group < XkbKeyNumGroups(xkb, code); ++group)
            for (int level = 0; level < XkbKeyGroupWidth(xkb, code, group); ++level)
                if (const char* what = GrabBreak(*XkbKeyActionEntry(xkb, code, level, group)))
                    WarnOfKey(xkb, code, group, level, what);
    }
    XkbFreeKeyboard(xkb, 0, True);
}

std::unique_ptr<Keys> MakeKeys(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::make_unique<DisplayKeys>(info.info.x11.display);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
void WarnOfGrabBreakingKeys(SDL_Window*) {}
std::unique_ptr<Keys> MakeKeys(SDL_Window*) { return nullptr; }
}  // namespace plat::backend::x11

#endif
