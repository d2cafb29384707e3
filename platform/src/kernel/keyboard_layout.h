// keyboard_layout.h - the US keyboard layout: which characters its keys
// make.  USER's key translation reads it for the control characters and
// Alt+key, and for every character where the display types no text of its
// own (the headless one); the displays take the punctuation keys' codes from
// it, and the Wayland one asks it which characters that translation makes.
#pragma once

namespace plat::kernel {

// The punctuation keys of the layout, by the old system's codes for them.
inline constexpr int kVkSemicolon = 0xBA;
inline constexpr int kVkEquals = 0xBB;
inline constexpr int kVkComma = 0xBC;
inline constexpr int kVkMinus = 0xBD;
inline constexpr int kVkPeriod = 0xBE;
inline constexpr int kVkSlash = 0xBF;
inline constexpr int kVkBackquote = 0xC0;
inline constexpr int kVkLeftBracket = 0xDB;
inline constexpr int kVkBackslash = 0xDC;
inline constexpr int kVkRightBracket = 0xDD;
inline constexpr int kVkQuote = 0xDE;

// The character a press of the virtual key makes with this Shift, Ctrl and
// Caps Lock state (Ctrl makes the control characters); -1 when none.
int UsCharForKey(int vk, bool shift, bool ctrl, bool capsLock);
// The key, and whether Shift is needed, that types an ANSI character;
// false when no key does.
bool UsKeyForChar(unsigned char ch, int* vk, bool* shift);

}  // namespace plat::kernel
