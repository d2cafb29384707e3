// ansi.h - the system's ANSI character set: case mapping and comparison.
//
// Only a-z and the accented lower-case letters 0xE0-0xFE (less 0xF7, the
// division sign) have an upper-case partner, 0x20 below; every other byte is
// its own upper and lower case.  The profile reader and the resource parser
// match names with these rules, exactly as lstrcmpi does.
#pragma once

#include <string_view>

namespace plat::kernel {

constexpr unsigned char AnsiUpperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    return c;
}

constexpr unsigned char AnsiLowerChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

// Orders two texts ignoring case: by their upper-case bytes, unsigned, a
// shorter text before a longer one that starts with it.  -1, 0 or 1.
int AnsiCompareNoCase(std::string_view a, std::string_view b);
inline bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AnsiCompareNoCase(a, b) == 0;
}

}  // namespace plat::kernel
