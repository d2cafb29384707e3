// keyboard_layout.cpp - the characters of the US layout's keys.
#include "keyboard_layout.h"

#include "../../include/system16.h"

namespace plat::kernel {
namespace {

// Maps keys to characters and back for the US layout, with letters and digits computed and the
// other keys taken from a switch or from one punctuation table. Both functions read the same two
// tables, so a changed entry alters both directions together. Neither keeps state: the caller
// passes the modifiers in or receives the needed shift.
struct Punctuation {
    int vk;
    char plain;
    char shifted;
    int control;    // the control character with Ctrl, -1 for none
};
constexpr Punctuation kPunctuation[] = {
    {kVkSemicolon, ';', ':', -1},  {kVkEquals, '=', '+', -1},        {kVkComma, ',', '<', -1},
    {kVkMinus, '-', '_', 0x1F},    {kVkPeriod, '.', '>', -1},        {kVkSlash, '/', '?', -1},
    {kVkBackquote, '`', '~', -1},  {kVkLeftBracket, '[', '{', 0x1B}, {kVkBackslash, '\\', '|', 0x1C},
    {kVkRightBracket, ']', '}', 0x1D}, {kVkQuote, '\'', '"', -1},
};
// Indexed by the digit: Shift+1 gives '!' at index 1, Shift+0 gives ')' at index 0.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

int UsCharForKey(int vk, bool shift, bool ctrl, bool capsLock) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        // Shift and Caps Lock cancel out: either alone gives upper case, both together lower case.
        return (shift != capsLock) ? vk : vk - 'A' + 'a';
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return -1;
        return shift ? kShiftedDigits[vk - '0'] : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 0x0A : 0x0D;
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? -1 : 0x09;
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    // Ctrl is looked at before Shift, so Ctrl+Shift+minus gives 0x1F just as Ctrl+minus does.
    for (const auto& p : kPunctuation)
        if (p.vk == vk) return ctrl ? p.control : (shift ? p.shifted : p.plain);
    return -1;
}

// On false, vk is left unwritten while shift has been cleared. Characters on two keys resolve to
// the main block: '*' becomes Shift+8, never the numeric pad's key.
bool UsKeyForChar(unsigned char ch, int* vk, bool* shift) {
    *shift = false;
    if (ch >= 'a' && ch <= 'z') { *vk = ch - 'a' + 'A'; return true; }
    if (ch >= 'A' && ch <= 'Z') { *vk = ch; *shift = true; return true; }
    if (ch >= '0' && ch <= '9') { *vk = ch; return true; }
    // Stopping at ten keeps the string's closing NUL out of the search, so character 0 matches no
    // digit.
    for (int d = 0; d < 10; ++d)
        if (kShiftedDigits[d] == char(ch)) { *vk = '0' + d; *shift = true; return true; }
    switch (ch) {
    case ' ': *vk = VK_SPACE; return true;
    case '\r': case '\n': *vk = VK_RETURN; return true;
    case '\b': *vk = VK_BACK; return true;
    case '\t': *vk = VK_TAB; return true;
    case 0x1B: *vk = VK_ESCAPE; return true;
    default: break;
    }
    for (const auto& p : kPunctuation) {
        if (p.plain == char(ch)) { *vk = p.vk; return true; }
        if (p.shifted == char(ch)) { *vk = p.vk; *shift = true; return true; }
    }
    return false;
}

}  // namespace plat::kernel
