// code_page.cpp - code page 1252 against Unicode and UTF-8.
#include "code_page.h"

#include <array>

namespace plat::kernel {
namespace {

// Both string converters go through a code point, one character at a time: AnsiFromUtf8 by
// DecodeUtf8 and AnsiOfUnicode, Utf8FromAnsi by UnicodeOfAnsi and AppendUtf8. One table serves
// both directions, indexed by byte one way and searched the other. No state is kept between calls.
constexpr uint32_t kUndefined = 0;
constexpr uint32_t kReplacement = 0xFFFD;

// The code points of the bytes 0x80-0x9F, where the set differs from Latin-1.
constexpr std::array<uint32_t, 32> kHigh{
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

}  // namespace

uint32_t UnicodeOfAnsi(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
    return c;
}

int AnsiOfUnicode(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // The position in the table gives the byte back: 0x20AC sits at index 0 and returns 0x80. Code
    // points 0x80-0x9F themselves are not in the table, so they end at -1.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != kUndefined && kHigh[i] == cp) return int(0x80 + i);
    return -1;
}

size_t DecodeUtf8(std::string_view s, uint32_t& cp) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    size_t length;
    if (b(0) < 0x80) { cp = b(0); return 1; }
    if ((b(0) & 0xE0) == 0xC0) { length = 2; cp = b(0) & 0x1F; }
    else if ((b(0) & 0xF0) == 0xE0) { length = 3; cp = b(0) & 0x0F; }
    else if ((b(0) & 0xF8) == 0xF0) { length = 4; cp = b(0) & 0x07; }
    else return 0;
    if (s.size() < length) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC. cp is built in
    // place, so after a return of 0 it may hold a partial value.
    for (size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF) return 0;
    return length;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string AnsiFromUtf8(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        size_t n = DecodeUtf8(utf8.substr(i), cp);
        if (n == 0) {      // a malformed byte: dropped, and decoding goes on after it
            ++i;
            continue;
        }
        i += n;
        // Tested against 0 inclusive, because a NUL character is a valid result and is kept.
        if (int a = AnsiOfUnicode(cp); a >= 0) out += char(a);
    }
    return out;
}

std::string Utf8FromAnsi(std::string_view ansi) {
    std::string out;
    for (unsigned char c : ansi) {
        uint32_t cp = UnicodeOfAnsi(c);
        // Byte 0 also maps to 0, so c tells a real NUL from an undefined byte.
        AppendUtf8(out, cp == kUndefined && c != 0 ? kReplacement : cp);
    }
    return out;
}

}  // namespace plat::kernel
