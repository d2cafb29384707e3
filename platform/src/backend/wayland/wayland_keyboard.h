// wayland_keyboard.h - the seat's keyboard in the system's terms: keys
// read through the compositor's own keymap with xkbcommon, so that every
// layout types what its keys show (dead keys and compose sequences
// included), and repeated as the seat says.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../../internal/backend.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace plat::backend::wayland {

class Keyboard {
public:
    using Clock = std::chrono::steady_clock;

    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The keymap as text (what wl_keyboard.keymap maps from its file); false
    // when xkbcommon can't read it (the keys then go on as they were).
    bool UseKeymap(const std::string& text);
    // A keymap from rules, model and layout names (for tests and for a seat
    // that sends no keymap): "" for the defaults.
    bool UseKeymapNamed(const char* layout, const char* variant = "");
    void Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // rate: keys a second (0: no repeat); delay: ms before the first.
    void RepeatInfo(int32_t rate, int32_t delay);

    // A key of the evdev code given went down or up.
    void Key(uint32_t evdevKey, bool down, std::vector<InputEvent>& out, Clock::time_point now = Clock::now());
    // The keyboard left the surfaces: the keys still down are let go.
    void Leave(std::vector<InputEvent>& out);
    // The key held down repeats: ms until its next repeat, -1 when none is due.
    int MsToRepeat(Clock::time_point now = Clock::now()) const;
    void Repeat(std::vector<InputEvent>& out, Clock::time_point now = Clock::now());

private:
    struct Press {
        int vk = 0;
        uint32_t cp = 0;   // the character it typed, 0 for none
    };
    Press Translate(uint32_t keycode);
    int VirtualKeyOf(uint32_t keycode) const;
    uint32_t CharacterOf(uint32_t keycode, uint32_t sym);
    void Emit(const Press& p, bool repeat, std::vector<InputEvent>& out);
    void TrackModifier(int vk, bool down);

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    std::map<uint32_t, int> down_;   // keycode -> the virtual key its press sent
    // The modifiers as the system sees them (from the keys it was sent),
    // which its own key translation reads.
    int shifts_ = 0, controls_ = 0, alts_ = 0;
    bool capsToggled_ = false;
    bool modifiersFromSeat_ = false;   // the seat sends the modifiers' state
    int32_t rate_ = 25, delay_ = 600;
    uint32_t repeatKey_ = 0;         // keycode of the key that repeats; 0 none
    Press repeatPress_;
    Clock::time_point nextRepeat_;
};

}  // namespace plat::backend::wayland
