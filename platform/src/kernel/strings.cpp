// strings.cpp - the KERNEL string calls, by the system's ANSI set.
//
// A null text pointer reads as the empty text and is never written through,
// so a program's mistake cannot crash the platform.
#include <cstdint>
#include <cstring>

#include "../../include/system16.h"
#include "ansi.h"

namespace plat::kernel {

int AnsiCompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = AnsiUpperChar(static_cast<unsigned char>(a[i]));
        const unsigned char cb = AnsiUpperChar(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat::kernel

namespace {

const char* OrEmpty(LPCSTR s) { return s ? s : ""; }

// AnsiUpper and AnsiLower take either a text or, in a pointer whose high
// word is zero, a single character in the low byte, and return the same
// kind of value.
template <unsigned char (*Map)(unsigned char)>
LPSTR MapText(LPSTR s) {
    if (IS_INTRESOURCE(s)) {
        const unsigned char c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(s) & 0xFF);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Map(c)));
    }
    for (char* p = s; *p; ++p) *p = static_cast<char>(Map(static_cast<unsigned char>(*p)));
    return s;
}

unsigned char Upper(unsigned char c) { return plat::kernel::AnsiUpperChar(c); }
unsigned char Lower(unsigned char c) { return plat::kernel::AnsiLowerChar(c); }

}  // namespace

INT lstrlen(LPCSTR s) {
    if (!s) return 0;
    const size_t n = std::strlen(s);
    return static_cast<INT>(n > 0x7FFF ? 0x7FFF : n);
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    const char* from = OrEmpty(src);
    std::memmove(dst, from, std::strlen(from) + 1);
    return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    const char* from = OrEmpty(src);
    std::memmove(dst + std::strlen(dst), from, std::strlen(from) + 1);
    return dst;
}

// Texts that differ only in case order lower case first ("a" before "A"),
// as the system's collation did; otherwise the case-blind order decides.
INT lstrcmp(LPCSTR a, LPCSTR b) {
    const std::string_view ta = OrEmpty(a), tb = OrEmpty(b);
    if (const int blind = plat::kernel::AnsiCompareNoCase(ta, tb); blind != 0) return static_cast<INT>(blind);
    for (size_t i = 0; i < ta.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(ta[i]);
        const unsigned char cb = static_cast<unsigned char>(tb[i]);
        if (ca == cb) continue;
        return plat::kernel::AnsiLowerChar(ca) == ca ? -1 : 1;
    }
    return 0;
}

INT lstrcmpi(LPCSTR a, LPCSTR b) {
    return static_cast<INT>(plat::kernel::AnsiCompareNoCase(OrEmpty(a), OrEmpty(b)));
}

LPSTR AnsiUpper(LPSTR s) { return MapText<Upper>(s); }
LPSTR AnsiLower(LPSTR s) { return MapText<Lower>(s); }
