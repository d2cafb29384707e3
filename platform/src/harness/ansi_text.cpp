// ansi_text.cpp - the system's ANSI set (code page 1252) and UTF-8.
#include <array>
#include <cstdint>
#include <string>

#include "session_internal.h"

namespace plat {
namespace {

// Converts text between code page 1252 and UTF-8, one character at a time. Outside 0x80..0x9F a
// byte equals its code point, so both directions need only kHigh: by index from a byte, by search
// from a code point. Neither direction reports failure: what the code page lacks is dropped on the
// way in, and a byte without a meaning becomes U+FFFD on the way out.
constexpr uint32_t kNone = 0;
// Code points of the bytes 0x80..0x9F; kNone where the byte stands for nothing.
constexpr std::array<uint32_t, 32> kHigh{
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, kNone,  0x017D, kNone,  kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,
};

// Gives -1 for code points 0x80..0x9F too, since no table entry holds one. 0x20AC is found at
// index 0 and gives 0x80.
int AnsiFor(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != kNone && kHigh[i] == cp) return int(0x80 + i);
    return -1;
}

// Three bytes are enough here: the largest code point passed in is 0xFFFD.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string AnsiFromUtf8(const std::string& utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = uint8_t(utf8[i++]);
        uint32_t cp = lead;
        int extra = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
            else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
            else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
            else continue;                                  // a stray byte: dropped
            bool ok = true;
            for (int k = 0; k < extra; ++k) {
                // The byte that breaks a sequence is not consumed, so the outer loop reads it
                // again as a possible lead.
                if (i >= utf8.size() || (uint8_t(utf8[i]) & 0xC0) != 0x80) { ok = false; break; }
                cp = (cp << 6) | (uint8_t(utf8[i++]) & 0x3F);
            }
            // Rejects overlong forms: C1 81 decodes to 0x41, below the 0x80 that two bytes must
            // reach.
            static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            if (!ok || cp < kMin[extra]) continue;
        }
        int a = AnsiFor(cp);
        if (a >= 0) out += char(a);
    }
    return out;
}

std::string Utf8FromAnsi(const std::string& ansi) {
    std::string out;
    for (unsigned char c : ansi) {
        uint32_t cp = c;
        if (c >= 0x80 && c < 0xA0) cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace plat
