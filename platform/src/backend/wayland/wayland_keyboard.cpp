// wayland_keyboard.cpp - keys through xkbcommon.
//
// The system translates a key press into its character itself, by the US
// layout of its own (USER's TranslateMessage): a key's press goes as the
// virtual key whose translation makes the very character the host's layout
// typed, and only characters no such key makes go as characters of their
// own, after a key that translates to nothing.  So the German layout's Z
// key is VK 'Z' and types "z", its key of "ä" types "ä", and Shift+7 on it
// types "/" (where the US layout's Shift+7 would make "&").  Ctrl and Alt
// combinations are keys only, as the system's own translation makes them.
#include "wayland_keyboard.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <utility>

#include "../../../include/system16.h"
#include "../../kernel/code_page.h"
#include "../../kernel/keyboard_layout.h"

namespace plat::backend::wayland {
namespace {

constexpr int kVkNone = 0xFF;          // the old system's "no key": a key that makes no character
constexpr uint32_t kEvdevOffset = 8;   // xkb keycodes are the kernel's plus 8

constexpr std::pair<xkb_keysym_t, int> kKeys[] = {
    {XKB_KEY_Return, VK_RETURN},       {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_Escape, VK_ESCAPE},       {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_ISO_Left_Tab, VK_TAB},    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_BackSpace, VK_BACK},      {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_Insert, VK_INSERT},       {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_Right, VK_RIGHT},         {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Down, VK_DOWN},           {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_End, VK_END},             {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},           {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},       {XKB_KEY_Control_L, VK_CONTROL},
    {XKB_KEY_Control_R, VK_CONTROL},   {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},          {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Caps_Lock, VK_CAPITAL},   {XKB_KEY_Num_Lock, VK_NUMLOCK},
    {XKB_KEY_Scroll_Lock, VK_SCROLL},  {XKB_KEY_Pause, VK_PAUSE},
    {XKB_KEY_Print, VK_SNAPSHOT},      {XKB_KEY_Help, VK_HELP},
    {XKB_KEY_Clear, VK_CLEAR},         {XKB_KEY_Select, VK_SELECT},
    {XKB_KEY_Execute, VK_EXECUTE},     {XKB_KEY_Cancel, VK_CANCEL},
    {XKB_KEY_KP_Multiply, VK_MULTIPLY},{XKB_KEY_KP_Add, VK_ADD},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT},{XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},    {XKB_KEY_KP_Separator, VK_SEPARATOR},
    {XKB_KEY_KP_Home, VK_HOME},        {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_KP_Left, VK_LEFT},        {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_KP_Up, VK_UP},            {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_KP_Prior, VK_PRIOR},      {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_KP_Insert, VK_INSERT},    {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_KP_Begin, VK_CLEAR},      {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_KP_Tab, VK_TAB},          {XKB_KEY_semicolon, kernel::kVkSemicolon},
    {XKB_KEY_equal, kernel::kVkEquals},        {XKB_KEY_comma, kernel::kVkComma},
    {XKB_KEY_minus, kernel::kVkMinus},         {XKB_KEY_period, kernel::kVkPeriod},
    {XKB_KEY_slash, kernel::kVkSlash},         {XKB_KEY_grave, kernel::kVkBackquote},
    {XKB_KEY_bracketleft, kernel::kVkLeftBracket}, {XKB_KEY_backslash, kernel::kVkBackslash},
    {XKB_KEY_bracketright, kernel::kVkRightBracket}, {XKB_KEY_apostrophe, kernel::kVkQuote},
    {XKB_KEY_KP_0, VK_NUMPAD0},        {XKB_KEY_KP_1, VK_NUMPAD0 + 1},
    {XKB_KEY_KP_2, VK_NUMPAD0 + 2},    {XKB_KEY_KP_3, VK_NUMPAD0 + 3},
    {XKB_KEY_KP_4, VK_NUMPAD0 + 4},    {XKB_KEY_KP_5, VK_NUMPAD0 + 5},
    {XKB_KEY_KP_6, VK_NUMPAD0 + 6},    {XKB_KEY_KP_7, VK_NUMPAD0 + 7},
    {XKB_KEY_KP_8, VK_NUMPAD0 + 8},    {XKB_KEY_KP_9, VK_NUMPAD0 + 9},
};

int FromTable(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return 'A' + int(sym - XKB_KEY_a);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return 'A' + int(sym - XKB_KEY_A);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return '0' + int(sym - XKB_KEY_0);
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return VK_F1 + int(sym - XKB_KEY_F1);
    for (const auto& [key, vk] : kKeys)
        if (key == sym) return vk;
    return 0;
}

bool OnKeypad(xkb_keysym_t sym) { return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9; }

// The locale whose compose sequences apply, as the C library would pick it.
const char* ComposeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "C";
}

bool IsModifier(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

}  // namespace

Keyboard::Keyboard() {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) return;
    composeTable_ = xkb_compose_table_new_from_locale(context_, ComposeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!composeTable_)   // a locale without compose tables still gets the common sequences
        composeTable_ = xkb_compose_table_new_from_locale(context_, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
}

Keyboard::~Keyboard() {
    xkb_compose_state_unref(compose_);
    xkb_compose_table_unref(composeTable_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

bool Keyboard::UseKeymap(const std::string& text) {
    if (!context_) return false;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    return true;
}

bool Keyboard::UseKeymapNamed(const char* layout, const char* variant) {
    if (!context_) return false;
    const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (!text) return false;
    const bool ok = UseKeymap(text);
    std::free(text);
    return ok;
}

void Keyboard::Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    modifiersFromSeat_ = true;
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void Keyboard::RepeatInfo(int32_t rate, int32_t delay) {
    rate_ = std::max(rate, 0);
    delay_ = std::max(delay, 0);
}

void Keyboard::Key(uint32_t evdevKey, bool down, std::vector<InputEvent>& out, Clock::time_point now) {
    if (!state_) return;
    const uint32_t keycode = evdevKey + kEvdevOffset;
    if (down) {
        if (down_.count(keycode)) return;   // a press the seat repeats is no second press
        const Press p = Translate(keycode);
        down_[keycode] = p.vk;
        TrackModifier(p.vk, true);
        Emit(p, false, out);
        if (rate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode) && !IsModifier(p.vk)) {
            repeatKey_ = keycode;
            repeatPress_ = p;
            nextRepeat_ = now + std::chrono::milliseconds(delay_);
        }
    } else {
        const auto it = down_.find(keycode);
        if (it != down_.end()) {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyUp;
            e.vk = it->second;
            out.push_back(e);
            TrackModifier(it->second, false);
            down_.erase(it);
        }
        if (repeatKey_ == keycode) repeatKey_ = 0;
    }
    // Without the seat's word on the modifiers (a keymap of our own), the
    // keys themselves move the state.
    if (!modifiersFromSeat_) xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
}

void Keyboard::Leave(std::vector<InputEvent>& out) {
    while (!down_.empty()) Key(down_.begin()->first - kEvdevOffset, false, out);
    repeatKey_ = 0;
}

int Keyboard::MsToRepeat(Clock::time_point now) const {
    if (!repeatKey_) return -1;
    if (now >= nextRepeat_) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(nextRepeat_ - now).count());
}

void Keyboard::Repeat(std::vector<InputEvent>& out, Clock::time_point now) {
    if (!repeatKey_ || now < nextRepeat_ || rate_ <= 0) return;
    Emit(repeatPress_, true, out);
    const auto period = std::chrono::microseconds(1000000 / rate_);
    nextRepeat_ += period;
    if (nextRepeat_ <= now) nextRepeat_ = now + period;   // a late look repeats once, not in a burst
}

Keyboard::Press Keyboard::Translate(uint32_t keycode) {
    Press p;
    p.vk = VirtualKeyOf(keycode);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
    const uint32_t cp = CharacterOf(keycode, sym);
    // Ctrl and Alt keys, and the control characters (Enter, Tab, Escape,
    // Backspace), are what the system's translation of the key makes.
    if (cp < 0x20 || cp == 0x7F || controls_ > 0 || alts_ > 0) return p;
    const int made = kernel::UsCharForKey(p.vk, shifts_ > 0, false, capsToggled_);
    if (made >= 0 && uint32_t(kernel::UnicodeOfAnsi(uint8_t(made))) == cp) return p;
    if (made >= 0) p.vk = kVkNone;   // that key would make another character
    p.cp = cp;
    return p;
}

// The key's virtual key follows the layout: the key whose first level is
// "z" is VK 'Z' wherever it sits.  The keypad's keys follow Num Lock.
int Keyboard::VirtualKeyOf(uint32_t keycode) const {
    const xkb_keysym_t current = xkb_state_key_get_one_sym(state_, keycode);
    if (OnKeypad(current))
        if (int vk = FromTable(current)) return vk;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) > 0)
        if (int vk = FromTable(syms[0])) return vk;
    if (int vk = FromTable(current)) return vk;
    return kVkNone;
}

// The character the press types: a compose sequence's (a dead key, then
// its letter) once complete, nothing while one is under way.
uint32_t Keyboard::CharacterOf(uint32_t keycode, uint32_t sym) {
    if (compose_ && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING: return 0;
        case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose_); return 0;
        case XKB_COMPOSE_COMPOSED: {
            const xkb_keysym_t composed = xkb_compose_state_get_one_sym(compose_);
            xkb_compose_state_reset(compose_);
            return xkb_keysym_to_utf32(composed);
        }
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    return xkb_state_key_get_utf32(state_, keycode);
}

void Keyboard::Emit(const Press& p, bool repeat, std::vector<InputEvent>& out) {
    InputEvent key;
    key.kind = InputEvent::Kind::KeyDown;
    key.vk = p.vk;
    key.repeat = repeat;
    out.push_back(key);
    if (!p.cp) return;
    // The system takes what its code page holds, and refuses the rest
    // aloud.
    InputEvent ch;
    ch.kind = InputEvent::Kind::Char;
    ch.codepoint = char32_t(p.cp);
    out.push_back(ch);
}

void Keyboard::TrackModifier(int vk, bool down) {
    const int step = down ? 1 : -1;
    if (vk == VK_SHIFT) shifts_ = std::max(shifts_ + step, 0);
    if (vk == VK_CONTROL) controls_ = std::max(controls_ + step, 0);
    if (vk == VK_MENU) alts_ = std::max(alts_ + step, 0);
    if (vk == VK_CAPITAL && down) capsToggled_ = !capsToggled_;
}

}  // namespace plat::backend::wayland
