// keyboard.cpp - the key state table, scan codes, and the characters that
// TranslateMessage makes of key presses (by the US layout of the kernel, or
// only the control characters when the host's text input types the rest).
#include "keyboard.h"

#include <array>
#include <cstring>

#include "../kernel/keyboard_layout.h"
#include "../kernel/reset.h"

namespace plat::user {
namespace {

// Holds one byte per virtual key, with a down bit and a toggle bit, and answers questions about
// key state from it. SetKeyDown writes the entries and the reset hook clears them; KeyIsDown,
// CharForKey and the two exported functions at the end only read them. CharForKey uses Shift, Ctrl
// and Caps Lock as they are at the moment of the call. The scan-code lookups rest on fixed tables
// alone.
constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

struct ScanEntry {
    int vk;
    BYTE scan;
};
// Searched by vk, so a scan code may stand twice: 0x35 is both the slash and VK_DIVIDE, which
// IsExtendedKey tells apart.
constexpr ScanEntry kScans[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {kernel::kVkMinus, 0x0C}, {kernel::kVkEquals, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {kernel::kVkLeftBracket, 0x1A},
    {kernel::kVkRightBracket, 0x1B}, {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F},
    {'D', 0x20}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26},
    {kernel::kVkSemicolon, 0x27}, {kernel::kVkQuote, 0x28}, {kernel::kVkBackquote, 0x29}, {VK_SHIFT, 0x2A},
    {kernel::kVkBackslash, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30},
    {'N', 0x31}, {'M', 0x32}, {kernel::kVkComma, 0x33}, {kernel::kVkPeriod, 0x34}, {kernel::kVkSlash, 0x35},
    {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B},
    {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F6, 0x40}, {VK_F7, 0x41},
    {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44}, {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46},
    {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B},
    {VK_RIGHT, 0x4D}, {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_DOWN, 0x50}, {VK_NEXT, 0x51},
    {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {VK_F11, 0x57}, {VK_F12, 0x58}, {VK_DIVIDE, 0x35},
};

std::array<BYTE, 256> g_keys{};
bool g_hostTypesText = false;

void ResetKeys() {
    g_keys.fill(0);
    g_hostTypesText = false;
}
kernel::ResetHook g_reset(ResetKeys);

}  // namespace

bool KeyIsDown(int vk) { return vk >= 0 && vk < 256 && (g_keys[size_t(vk)] & kDown); }

void SetKeyDown(int vk, bool down) {
    if (vk < 0 || vk >= 256) return;
    BYTE& k = g_keys[size_t(vk)];
    // Must run before the down bit is set: only a press of a key that was up flips the toggle, so
    // auto-repeat leaves it alone. From 0x00, a press gives 0x81, a repeat 0x81, the release 0x01
    // and the next press 0x80.
    if (down && !(k & kDown)) k ^= kToggled;
    k = BYTE(down ? (k | kDown) : (k & ~kDown));
}

BYTE ScanCodeFor(int vk) {
    for (const auto& e : kScans)
        if (e.vk == vk) return e.scan;
    // Keypad digits share scan codes with the navigation keys: VK_NUMPAD0 + 7 gives 0x47, the code
    // of VK_HOME.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        static const BYTE kPad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return kPad[vk - VK_NUMPAD0];
    }
    return 0;
}

bool IsExtendedKey(int vk) {
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_DIVIDE:
        return true;
    default:
        return false;
    }
}

void SetHostTypesText(bool on) { g_hostTypesText = on; }

int CharForKey(int vk, bool system) {
    bool ctrl = KeyIsDown(VK_CONTROL);
    if (ctrl && KeyIsDown(VK_MENU)) return -1;
    // Caps Lock counts by its toggle bit, so it works after the key is released; Shift and Ctrl
    // count only while held.
    int ch = kernel::UsCharForKey(vk, KeyIsDown(VK_SHIFT), ctrl, (g_keys[VK_CAPITAL] & kToggled) != 0);
    // The host's layout types the printable characters as text of their own;
    // Alt+key keeps its system character, which names a mnemonic by its key.
    if (g_hostTypesText && !system && ch >= 0x20 && ch != 0x7F) return -1;
    return ch;
}

bool KeyForChar(BYTE ch, int* vk, bool* shift) { return kernel::UsKeyForChar(ch, vk, shift); }

}  // namespace plat::user

INT GetKeyState(INT virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return 0;
    BYTE k = plat::user::g_keys[size_t(virtualKey)];
    // Moves the down bit from 0x80 to 0x8000 and keeps the toggle in bit 0: an entry of 0x81 gives
    // 0x8001.
    return INT((k & 0x80 ? 0x8000 : 0) | (k & 0x01));
}

INT GetAsyncKeyState(INT virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256) return 0;
    return INT(plat::user::g_keys[size_t(virtualKey)] & 0x80 ? 0x8000 : 0);
}
