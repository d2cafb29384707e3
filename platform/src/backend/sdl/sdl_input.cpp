// sdl_input.cpp - SDL's mouse, key and text events as the system's input.
#include "sdl_input.h"

#include <algorithm>

#include "../../../include/system16.h"
#include "sdl_backend.h"

namespace plat::backend::sdl {
namespace {

constexpr int kButtonNone = -1;
// How often the modifiers the system holds down are checked against the X
// server's keys while the saver covers: as often as it takes its grabs again.
constexpr Uint32 kModifierCheckMs = 250;

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return kButtonNone;
    }
}

}  // namespace

bool InputTranslation::AddMove(int hostX, int hostY, const Placement& p, std::vector<InputEvent>& out) {
    const int x = std::clamp(p.ToScreenX(hostX), 0, width_ - 1);
    const int y = std::clamp(p.ToScreenY(hostY), 0, height_ - 1);
    if (x == pointerX_ && y == pointerY_) return false;
    pointerX_ = x;
    pointerY_ = y;
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    out.push_back(e);
    return true;
}

void InputTranslation::Add(InputEvent::Kind kind, std::vector<InputEvent>& out) const {
    InputEvent e;
    e.kind = kind;
    e.x = pointerX_;
    e.y = pointerY_;
    out.push_back(e);
}

bool InputTranslation::Translate(const SDL_Event& ev, const Placement& p, std::vector<InputEvent>& out) {
    switch (ev.type) {
    case SDL_MOUSEMOTION:
        AddMove(ev.motion.x, ev.motion.y, p, out);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = ButtonIndex(ev.button.button);
        if (button == kButtonNone) return true;
        AddMove(ev.button.x, ev.button.y, p, out);
        Add(ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, out);
        out.back().button = button;
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(ev.key, out);
        return true;
    case SDL_TEXTINPUT:
        // What the host's layout typed, right after the key that typed it.
        text_.clear();
        AppendCodePoints(ev.text.text, text_);
        for (char32_t c : text_) {
            Add(InputEvent::Kind::Char, out);
            out.back().codepoint = c;
        }
        return true;
    default:
        return false;
    }
}

// The level-3 shift (AltGr) is Ctrl and Alt held, as on the old system,
// whatever key SDL calls it: its characters are then typed text, not
// Alt+key system keys.
void InputTranslation::TranslateKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
    const bool down = key.type == SDL_KEYDOWN;
    const InputEvent::Kind kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    const bool altGr = keys_ && keys_->TakeLevel3Shift();
    if (altGr || (!down && altGrDown_ != SDL_SCANCODE_UNKNOWN && altGrDown_ == key.keysym.scancode)) {
        if (down && key.repeat) return;
        altGrDown_ = down ? key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
        AddKey(kind, VK_CONTROL, false, out);
        AddKey(kind, VK_MENU, false, out);
        return;
    }
    AddKey(kind, VirtualKeyFor(key.keysym.sym), key.repeat != 0, out);
}

namespace {

unsigned ModifierBitOf(int vk) {
    switch (vk) {
    case VK_SHIFT: return x11::Keys::kShift;
    case VK_CONTROL: return x11::Keys::kControl;
    case VK_MENU: return x11::Keys::kAlt;
    default: return 0;
    }
}

}  // namespace

void InputTranslation::AddKey(InputEvent::Kind kind, int vk, bool repeat, std::vector<InputEvent>& out) {
    Add(kind, out);
    out.back().vk = vk;
    out.back().repeat = repeat;
    if (kind == InputEvent::Kind::KeyDown) modifiersDown_ |= ModifierBitOf(vk);
    else modifiersDown_ &= ~ModifierBitOf(vk);
}

void InputTranslation::ReleaseModifiersNotHeld(std::vector<InputEvent>& out) {
    if (!keys_ || !modifiersDown_) return;
    const Uint32 now = SDL_GetTicks();
    if (!SDL_TICKS_PASSED(now, nextModifierCheck_)) return;
    nextModifierCheck_ = now + kModifierCheckMs;
    const unsigned stuck = modifiersDown_ & ~keys_->ModifiersHeld();
    if (!stuck) return;
    SDL_Keymod sdlStuck = KMOD_NONE;
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        if (!(stuck & ModifierBitOf(vk))) continue;
        AddKey(InputEvent::Kind::KeyUp, vk, false, out);
        sdlStuck = SDL_Keymod(sdlStuck | (vk == VK_SHIFT ? KMOD_SHIFT : vk == VK_CONTROL ? KMOD_CTRL : KMOD_ALT));
    }
    if (stuck & (x11::Keys::kControl | x11::Keys::kAlt)) altGrDown_ = SDL_SCANCODE_UNKNOWN;
    // SDL missed the releases too: its own idea of the modifiers follows.
    SDL_SetModState(SDL_Keymod(SDL_GetModState() & ~sdlStuck));
}

}  // namespace plat::backend::sdl
