// sdl_keys.cpp - host key codes to the system's virtual-key codes.
//
// Letters and digits follow the host keyboard layout (the key that types
// "a" is VK 'A'), as the old system's virtual keys followed its layout.
#include "sdl_backend.h"

#include <array>
#include <utility>

#include "../../../include/system16.h"
#include "../../kernel/keyboard_layout.h"

namespace plat::backend::sdl {
namespace {

// Stands for a key that matched nothing. TranslateKey doesn't test for it, so such a key is still
// reported, down and up, with this code, and AddKey finds no modifier bit for it.
constexpr int kVkNone = 0xFF;

// Keys that the ranges in VirtualKeyFor don't cover. The left and right Shift, Ctrl and Alt share
// one code each, because ModifierBitOf knows only VK_SHIFT, VK_CONTROL and VK_MENU: a code per
// side would drop out of the modifier tracking. Keypad digits keep codes apart from the top row's.
constexpr std::array<std::pair<SDL_Keycode, int>, 60> kKeys{{
    {SDLK_RETURN, VK_RETURN},       {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},       {SDLK_TAB, VK_TAB},
    {SDLK_SPACE, VK_SPACE},         {SDLK_BACKSPACE, VK_BACK},
    {SDLK_DELETE, VK_DELETE},       {SDLK_INSERT, VK_INSERT},
    {SDLK_LEFT, VK_LEFT},           {SDLK_RIGHT, VK_RIGHT},
    {SDLK_UP, VK_UP},               {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},           {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},        {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_LSHIFT, VK_SHIFT},        {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},       {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},           {SDLK_RALT, VK_MENU},
    {SDLK_CAPSLOCK, VK_CAPITAL},    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},   {SDLK_PAUSE, VK_PAUSE},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},{SDLK_HELP, VK_HELP},
    {SDLK_CLEAR, VK_CLEAR},         {SDLK_SELECT, VK_SELECT},
    {SDLK_EXECUTE, VK_EXECUTE},     {SDLK_CANCEL, VK_CANCEL},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},{SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},   {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},    {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1},    {SDLK_KP_2, VK_NUMPAD0 + 2},
    {SDLK_KP_3, VK_NUMPAD0 + 3},    {SDLK_KP_4, VK_NUMPAD0 + 4},
    {SDLK_KP_5, VK_NUMPAD0 + 5},    {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7},    {SDLK_KP_8, VK_NUMPAD0 + 8},
    {SDLK_KP_9, VK_NUMPAD0 + 9},    {SDLK_SEMICOLON, kernel::kVkSemicolon},
    {SDLK_EQUALS, kernel::kVkEquals},       {SDLK_COMMA, kernel::kVkComma},
    {SDLK_MINUS, kernel::kVkMinus},         {SDLK_PERIOD, kernel::kVkPeriod},
    {SDLK_SLASH, kernel::kVkSlash},         {SDLK_BACKQUOTE, kernel::kVkBackquote},
    {SDLK_LEFTBRACKET, kernel::kVkLeftBracket}, {SDLK_BACKSLASH, kernel::kVkBackslash},
    {SDLK_RIGHTBRACKET, kernel::kVkRightBracket}, {SDLK_QUOTE, kernel::kVkQuote},
}};

}  // namespace

// Takes the key's symbol, not its position, and tries the contiguous ranges before the table. A
// level-3 shift is turned into Ctrl and Alt by TranslateKey and doesn't get here.
int VirtualKeyFor(SDL_Keycode key) {
    // SDL names letter keys by their lower-case character, shifted or not: SDLK_c is 'A' + 2,
    // which is 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    // SDLK_F5 gives VK_F1 + 4. The range ends at F12 since SDL's codes for F13 and up don't follow
    // on from it.
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    for (const auto& [host, vk] : kKeys) {
        if (host == key) return vk;
    }
    return kVkNone;
}

}  // namespace plat::backend::sdl
