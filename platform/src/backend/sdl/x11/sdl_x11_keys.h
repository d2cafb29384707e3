// sdl_x11_keys.h - what SDL does not tell about the X keyboard: which key
// is the level-3 shift (AltGr), which keys are really held, and which keys
// the keymap lets break a grab.  Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <memory>

namespace plat::backend::x11 {

class Keys {
public:
    virtual ~Keys() = default;
    // An X event SDL passes on (SDL_SYSWMEVENT), read before SDL's own
    // event of the same key.
    virtual void Note(const SDL_SysWMmsg& message) = 0;
    // The X key event just read was the level-3 shift's (ISO_Level3_Shift or
    // Mode_switch, AltGr on most layouts); the note is used up.
    virtual bool TakeLevel3Shift() = 0;
    // The modifiers the X server has keys held down of now, whoever got
    // their presses (one round trip).
    static constexpr unsigned kShift = 1, kControl = 2, kAlt = 4;
    virtual unsigned ModifiersHeld() = 0;
};

// Says on stderr which keys of the current keymap break the saver's lock:
// an XKB action that makes the X server drop every grab (XF86_Ungrab) or kill
// the clients that hold one (XF86_ClearGrab).  No client can stop either.
// Once a process; nothing when the window is not on X.
void WarnOfGrabBreakingKeys(SDL_Window* window);

// The keyboard of a window on X, with SDL_SYSWMEVENT turned on; nullptr when
// the window is not on X or the build has no X of its own.
std::unique_ptr<Keys> MakeKeys(SDL_Window* window);

}  // namespace plat::backend::x11
