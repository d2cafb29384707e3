// code_page.h - the system's ANSI character set, code page 1252, against
// Unicode and the UTF-8 of the host: the fonts, typed host text, the
// harness's texts and the resource scripts all read it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::kernel {

// The code point of an ANSI byte: Latin-1 but for 0x80-0x9F; 0 for the
// five bytes the set leaves undefined.
uint32_t UnicodeOfAnsi(unsigned char c);
// The ANSI byte of a code point, or -1 when the set lacks it.
int AnsiOfUnicode(uint32_t cp);

// Decodes the UTF-8 sequence at the start of s into cp; returns its length,
// or 0 when s does not start with one (a stray or missing continuation
// byte, an overlong form, a code point past U+10FFFF).
size_t DecodeUtf8(std::string_view s, uint32_t& cp);
void AppendUtf8(std::string& out, uint32_t cp);

// UTF-8 text as the ANSI bytes it holds; characters the set lacks and
// malformed sequences are dropped.
std::string AnsiFromUtf8(std::string_view utf8);
// ANSI text as UTF-8; an undefined byte becomes U+FFFD.
std::string Utf8FromAnsi(std::string_view ansi);

}  // namespace plat::kernel
