// wayland_keys.h - keys pressed by their codes on a Wayland seat, from a
// keyboard of the given layout.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Linux's codes of some keys, by where they stand on the keyboard (the
// American names; what they type is the layout's).
inline constexpr int kKeyY = 21, kKeyZ = 44, kKeyApostrophe = 40, kKeyEnter = 28;

// Connects to the compositor at socket, brings a virtual keyboard with the
// keymap of layout (xkb's name: "de") to its seat and presses and releases
// each key in turn.  Empty when done, else why not.
std::string PressKeys(const std::string& socket, const std::string& layout, const std::vector<int>& keys);

}  // namespace e2e
