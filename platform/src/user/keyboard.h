// keyboard.h - keys: their state, scan codes and the characters they make.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

bool KeyIsDown(int vk);
void SetKeyDown(int vk, bool down);    // also flips the toggle state on a press
BYTE ScanCodeFor(int vk);
bool IsExtendedKey(int vk);
// The host's text input types the printable characters (true), or the keys
// do, by the US layout (false, as at start).
void SetHostTypesText(bool on);
// The character a key-down of this virtual key makes with the current
// Shift, Ctrl and Caps Lock state on a US layout; -1 when none.  While the
// host types the text, a key (but for a system key, Alt+key) makes only
// control characters.
int CharForKey(int vk, bool system);
// The key (and whether Shift is needed) that types an ANSI character on a
// US layout; false when no key does.
bool KeyForChar(BYTE ch, int* vk, bool* shift);

}  // namespace plat::user
