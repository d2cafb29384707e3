// sdl_text.cpp - typed host text (UTF-8) to the system's ANSI characters.
#include "sdl_backend.h"

#include <array>

namespace plat::sdl {
namespace {

constexpr uint32_t kNoChar = 0;

// Code points of the ANSI bytes 0x80..0x9F; 0 where the byte stands for
// nothing.  Every other byte of the set is the Latin-1 code point itself.
constexpr std::array<uint32_t, 32> kHighControls{
    0x20AC, kNoChar, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNoChar, 0x017D, kNoChar,
    kNoChar, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNoChar, 0x017E, 0x0178,
};

// The ANSI byte of a code point, or 0 when the set has none (or it is a
// control character: those come from keys, not from typed text).
uint8_t AnsiFor(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return uint8_t(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return uint8_t(cp);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != kNoChar && kHighControls[i] == cp) return uint8_t(0x80 + i);
    }
    return 0;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos past it (one byte
// for a malformed one) and returns the code point, or kNoChar if malformed.
uint32_t DecodeOne(std::string_view text, size_t& pos) {
    const auto lead = uint8_t(text[pos++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
    else return kNoChar;
    const size_t start = pos;
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (uint8_t(text[pos]) & 0xC0) != 0x80) {
            pos = start;   // resume at the byte that broke the sequence
            return kNoChar;
        }
        cp = (cp << 6) | (uint8_t(text[pos++]) & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra]) return kNoChar;   // overlong forms are not characters
    return cp;
}

}  // namespace

void AppendAnsiFromUtf8(std::string_view utf8, std::vector<uint8_t>& out) {
    size_t pos = 0;
    while (pos < utf8.size()) {
        const uint32_t cp = DecodeOne(utf8, pos);
        if (cp == kNoChar) continue;
        if (const uint8_t ansi = AnsiFor(cp)) out.push_back(ansi);
    }
}

}  // namespace plat::sdl
