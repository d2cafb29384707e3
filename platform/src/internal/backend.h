// backend.h - what a display backend does: pixels out, input in.
//
// The platform never asks which backend it has.  The headless backend
// keeps the screen in memory; the SDL backend shows it in a host window (or
// a saver host's), the Wayland one on a compositor's surfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "../../include/tessaly/module_image.h"
#include "damage.h"
#include "surface.h"

namespace plat {

// Input as the host delivers it, already in the system's terms.
//
// Keys and characters: a backend whose host has a keyboard layout of its
// own (TypesText) reports each key as KeyDown/KeyUp with its virtual key, and
// the characters the host's text input made of it (the layout's own, with
// Shift, AltGr, dead keys and input methods) as Char events right after
// it, one per character.  Key presses then make only the control characters
// (Enter, Tab, Escape, Backspace, Ctrl+letter), so that no character comes
// twice; a Char that is a control character is dropped for that reason.  The
// level-3 shift (AltGr) is reported as Ctrl and Alt held, as the old system
// had it: its characters are then ordinary characters, not Alt+key system
// keys (a Char typed with Alt alone held is the key's system character,
// which the key made already, and is dropped).
struct InputEvent {
    enum class Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, FocusLost, FocusGained, Close };
    Kind kind = Kind::MouseMove;
    int x = 0, y = 0;          // MouseMove: screen position
    int button = 0;            // 0 left, 1 right, 2 middle
    int vk = 0;                // virtual-key code (KeyDown/KeyUp)
    bool repeat = false;       // KeyDown: auto-repeat
    char32_t codepoint = 0;    // Char: the character typed, in Unicode
};

struct BackendOptions {
    int width = 640, height = 480;   // the system's screen size
    bool sizeGiven = false;          // TESSALY_SCREEN was set
    bool desktopSized = false;       // unless sizeGiven, the screen is the host's whole desktop
    int scale = 0;                   // host pixels per screen pixel; 0: from the display's DPI
    const ModuleImage* program = nullptr;   // the program shown: its bitmaps give the window its icon
};

// The exit status of a run whose real display could not be opened or was lost.
inline constexpr int kStatusNoDisplay = 3;
// A password-protected saver that could not make its password prompt ready
// (its fonts, dialogs and icons) refuses to start rather than cover a
// screen it might never let go of, or let go of without the password.
inline constexpr int kStatusNotReady = 4;

class Backend {
public:
    virtual ~Backend() = default;
    // The screen size the backend settled on (full screen may take the host's).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Shows the damaged parts of the screen: its fills (which a backend may
    // paint as fills of its own, or copy as other drawing), then its boxes.
    virtual void Present(const Surface& screen, const Damage& damage) = 0;
    // Collects host input, waiting at most timeoutMs (0: do not wait, -1: until
    // something arrives).  Returns false when there is none.
    virtual bool PollInput(std::vector<InputEvent>& out, int timeoutMs) = 0;
    virtual void WarpPointer(int x, int y) = 0;
    virtual void ShowPointer(bool shown) = 0;
    // The system's beep (MessageBeep): the host's bell where it has one.
    virtual void Beep() {}
    // The host asked for the run to end (a saver host's SIGTERM): the
    // session stops and ends the program and its modules.
    virtual bool Ended() const { return false; }
    // The host's text input types the characters (see InputEvent); false:
    // key presses type by the system's own US layout, and a Char is only
    // what no key of that layout makes.
    virtual bool TypesText() const { return false; }

    // The program shows a top-most pop-up over the whole screen (true) or no
    // longer does (false).  The host window then covers the host's whole
    // desktop, holds the keyboard and the pointer and stays on top; and is
    // hidden at once when the cover ends.  Backends that show no window of
    // their own ignore it.
    virtual void Cover(bool /*cover*/) {}

    // The screen the platform draws into, given by the session once it is
    // made.  A backend whose host keeps a buffer laid out as the screen is
    // may lend it as the screen's storage (LendScreen), so that presenting
    // is only telling the host what changed.
    void UseScreen(Surface* screen) { screen_ = screen; }

    // What to do when the host display is gone for good (its connection
    // lost): called once, from inside a backend call; the process ends
    // right after it, with kStatusNoDisplay.
    void OnDisplayLost(std::function<void()> handler) { displayLost_ = std::move(handler); }

protected:
    void DisplayLost() {
        if (displayLost_) displayLost_();
    }

    // The host's buffer becomes the screen's storage: pixels are the
    // screen's width x height, 0x00RRGGBB, rows back to back.  The picture is
    // copied in, and the backend keeps the buffer alive until it takes it
    // back.  False, and nothing lent, without a screen of that size.
    bool LendScreen(uint32_t* pixels, int width, int height) {
        TakeScreenBack();
        if (!screen_ || !pixels || screen_->width != width || screen_->height != height) return false;
        screen_->MoveInto(pixels);
        lent_ = pixels;
        return true;
    }
    // Called before the lent buffer goes (or may go): the screen has storage
    // of its own again, with the picture copied out of the buffer.
    void TakeScreenBack() {
        if (ScreenLent()) screen_->MoveOut();
        lent_ = nullptr;
    }
    // The screen draws into the buffer lent to it (not into another, which
    // the platform may have given it since).
    bool ScreenLent() const { return lent_ && screen_ && screen_->external == lent_; }

private:
    std::function<void()> displayLost_;
    Surface* screen_ = nullptr;
    uint32_t* lent_ = nullptr;
};

}  // namespace plat
