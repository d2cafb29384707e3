// wsprintf.cpp - formatted text with the system's widths.
//
// Plain conversions work on the system's 16-bit int: the argument arrives
// as a host int and is cut to 16 bits, so a handle 0xFFFE prints as -2
// with %d and 65534 with %u.  The l size works on 32-bit LONG values.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "../../include/system16.h"

namespace {

constexpr size_t kMaxOutput = 1024;   // bytes, the terminator included

class Output {
public:
    explicit Output(char* out) : out_(out) {}
    void Put(char c) {
        if (length_ + 1 < kMaxOutput) out_[length_++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
    INT Finish() {
        out_[length_] = '\0';
        return static_cast<INT>(length_);
    }
private:
    char* out_;
    size_t length_ = 0;
};

struct Conversion {
    bool left = false;      // '-': pad on the right
    bool zero = false;      // '0': pad numbers with zeros
    bool alternate = false; // '#': 0x before hexadecimal
    int width = 0;
    int precision = -1;     // %s: at most this many characters
    bool isLong = false;
};

// Writes body (with an optional sign or prefix) padded to the field width.
void Field(Output& out, const Conversion& conv, const char* prefix, const char* body, size_t bodyLength) {
    const int prefixLength = static_cast<int>(std::strlen(prefix));
    const int padding = conv.width - prefixLength - static_cast<int>(bodyLength);
    if (!conv.left && !conv.zero) out.Repeat(' ', padding);
    for (const char* p = prefix; *p; ++p) out.Put(*p);
    if (!conv.left && conv.zero) out.Repeat('0', padding);
    for (size_t i = 0; i < bodyLength; ++i) out.Put(body[i]);
    if (conv.left) out.Repeat(' ', padding);
}

void Number(Output& out, const Conversion& conv, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[16];
    size_t n = 0;
    do {
        buffer[n++] = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    char body[16];
    for (size_t i = 0; i < n; ++i) body[i] = buffer[n - 1 - i];
    const char* prefix = negative ? "-" : "";
    if (base == 16 && conv.alternate) prefix = upper ? "0X" : "0x";
    Field(out, conv, prefix, body, n);
}

}  // namespace

INT CDECL wsprintf(LPSTR out, LPCSTR format, ...) {
    if (!out) return 0;
    Output result(out);
    if (!format) return result.Finish();

    va_list args;
    va_start(args, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            result.Put(*p);
            continue;
        }
        const char* start = p++;
        Conversion conv;
        for (;; ++p) {
            if (*p == '-') conv.left = true;
            else if (*p == '0') conv.zero = true;
            else if (*p == '#') conv.alternate = true;
            else break;
        }
        while (*p >= '0' && *p <= '9') {
            if (conv.width < 1024) conv.width = conv.width * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') {
            conv.precision = 0;
            ++p;
            while (*p >= '0' && *p <= '9') {
                if (conv.precision < 1024) conv.precision = conv.precision * 10 + (*p - '0');
                ++p;
            }
        }
        if (*p == 'l' || *p == 'L') {
            conv.isLong = true;
            ++p;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            const int32_t v = conv.isLong ? static_cast<int32_t>(va_arg(args, LONG))
                                          : static_cast<int16_t>(va_arg(args, int));
            const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            Number(result, conv, magnitude, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const uint32_t v = conv.isLong ? static_cast<uint32_t>(va_arg(args, LONG))
                                           : static_cast<uint16_t>(va_arg(args, int));
            Number(result, conv, v, false, *p == 'u' ? 10 : 16, *p == 'X');
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            Conversion plain = conv;
            plain.zero = false;
            Field(result, plain, "", &c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "";
            size_t length = std::strlen(s);
            if (conv.precision >= 0 && length > static_cast<size_t>(conv.precision)) length = conv.precision;
            Conversion plain = conv;
            plain.zero = false;
            Field(result, plain, "", s, length);
            break;
        }
        case '%':
            result.Put('%');
            break;
        case '\0':
            // A lone '%' at the end: written as it stands.
            for (const char* q = start; q < p; ++q) result.Put(*q);
            --p;
            break;
        default:
            // An unknown conversion is copied as it stands, arguments untouched.
            for (const char* q = start; q <= p; ++q) result.Put(*q);
            break;
        }
    }
    va_end(args);
    return result.Finish();
}
