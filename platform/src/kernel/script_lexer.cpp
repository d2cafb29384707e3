// script_lexer.cpp - tokens of a resource script: names, numbers, texts.
//
// Lines starting with '#' (#include, #define) go whole to the reader's
// handler, or are skipped without one; // and /* */ comments are skipped.
// Texts are ANSI: UTF-8 in the file is turned into the system's character
// set where it has the character, and bytes that are not UTF-8 stand for
// themselves.
#include "script_lexer.h"

#include "code_page.h"

#include <array>
#include <cstdio>

namespace plat::kernel {
namespace {

constexpr int64_t kLargestNumber = 0xFFFFFFFFll;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Peek gives '\0' at the end of the input, which lands here, so the digit loops stop there
    // without a test of their own.
    return -1;
}

}  // namespace

bool ScriptLexer::SkipBlanksAndComments(std::string& error) {
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '\n') {
            ++line_;
            ++pos_;
            // Stays true until Next reaches a token, so blanks or a comment before '#' don't keep
            // the line from being a directive.
            lineStart_ = true;
        } else if (IsBlank(c)) {
            ++pos_;
        } else if (lineStart_ && c == '#') {
            // The newline is left in place for the branch above, which counts it; the handler
            // therefore gets the directive's own line number.
            const size_t start = ++pos_;
            while (!AtEnd() && Peek() != '\n') ++pos_;
            if (directive_ && !directive_(in_.substr(start, pos_ - start), line_, error)) return false;
        } else if (c == '/' && Peek(1) == '/') {
            while (!AtEnd() && Peek() != '\n') ++pos_;
        } else if (c == '/' && Peek(1) == '*') {
            // line_ moves on inside the comment, so the opening line is kept for the error.
            const int startLine = line_;
            pos_ += 2;
            while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/')) {
                if (Peek() == '\n') ++line_;
                ++pos_;
            }
            if (AtEnd()) {
                error = "line " + std::to_string(startLine) + ": comment is not closed";
                return false;
            }
            pos_ += 2;
        } else {
            return true;
        }
    }
    return true;
}

bool ScriptLexer::ReadText(Token& token, std::string& error) {
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(line_) + ": " + what;
        return false;
    };
    ++pos_;   // the opening quote
    std::string out;
    for (;;) {
        // A text can't run over a line end, so line_ is still the line of its opening quote when
        // fail names it.
        if (AtEnd() || Peek() == '\n') return fail("text is not closed");
        const char c = Peek();
        if (c == '"') {
            // This must be tested before the closing quote: "say ""hi""" reads as say "hi", and
            // the last quote ends it.
            if (Peek(1) == '"') {   // "" stands for one quote
                out += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        if (c == '\\') {
            const char e = Peek(1);
            // Moves past the backslash and the character after it, so the numeric cases below peek
            // at what follows. At the end of the input pos_ may pass the size, which AtEnd and
            // Peek allow for.
            pos_ += 2;
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'x': {
                int value = 0, digits = 0;
                // Two digits at most: "\x41B" gives 'A' (4 * 16 + 1 = 65) and then a plain 'B'.
                while (digits < 2 && HexValue(Peek()) >= 0) {
                    value = value * 16 + HexValue(Peek());
                    ++pos_;
                    ++digits;
                }
                if (digits == 0) return fail("\\x needs hexadecimal digits");
                out += static_cast<char>(value);
                break;
            }
            // Peek returns '\0' when the backslash was the last character of the input.
            case '\0':
            case '\n':
                return fail("text is not closed");
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0', digits = 1;
                    // Up to three octal digits: "\101" goes 1, 8, 65 and gives 'A'. Three digits
                    // can reach 511, so the mask below keeps the low 8 bits.
                    while (digits < 3 && Peek() >= '0' && Peek() <= '7') {
                        value = value * 8 + (Peek() - '0');
                        ++pos_;
                        ++digits;
                    }
                    out += static_cast<char>(value & 0xFF);
                } else {
                    out += '\\';   // an unknown escape stays as written
                    out += e;
                }
            }
            continue;
        }
        uint32_t cp = 0;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A length of 0 means the bytes are not UTF-8, and the byte is then copied as it
            // stands below. A character that decodes but has no ANSI counterpart refuses the
            // script instead.
            if (const size_t n = DecodeUtf8(in_.substr(pos_), cp); n > 0) {
                const int ansi = AnsiOfUnicode(cp);
                if (ansi < 0) return fail("text has a character the system's set lacks");
                out += static_cast<char>(ansi);
                pos_ += n;
                continue;
            }
        }
        out += c;
        ++pos_;
    }
    token.kind = TokenKind::Text;
    token.text = std::move(out);
    return true;
}

bool ScriptLexer::ReadNumber(Token& token, std::string& error) {
    int64_t value = 0;
    bool tooLarge = false;
    // Only 0x changes the base; a leading zero doesn't, so "010" is ten.
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
        pos_ += 2;
        if (HexValue(Peek()) < 0) {
            error = "line " + std::to_string(line_) + ": 0x needs hexadecimal digits";
            return false;
        }
        while (HexValue(Peek()) >= 0) {
            value = value * 16 + HexValue(Peek());
            // Held at the limit while the remaining digits are read, so value can't overflow 64
            // bits however long the number is. tooLarge remembers the fault.
            if (value > kLargestNumber) { tooLarge = true; value = kLargestNumber; }
            ++pos_;
        }
    } else {
        while (IsDigit(Peek())) {
            value = value * 10 + (Peek() - '0');
            if (value > kLargestNumber) { tooLarge = true; value = kLargestNumber; }
            ++pos_;
        }
    }
    while (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u') ++pos_;
    // Letters left after the digits and the L or U suffixes, as in "12ab", make the number
    // malformed. This is reported ahead of a number that is too large.
    if (IsNameChar(Peek())) {
        error = "line " + std::to_string(line_) + ": malformed number";
        return false;
    }
    if (tooLarge) {
        error = "line " + std::to_string(line_) + ": number is larger than 32 bits";
        return false;
    }
    token.kind = TokenKind::Number;
    token.number = value;
    return true;
}

bool ScriptLexer::Next(Token& token, std::string& error) {
    // The fresh token has kind End, so the end of the input returns true with End; callers must
    // test the kind to know when to stop.
    token = Token{};
    if (!SkipBlanksAndComments(error)) return false;
    // Taken after the skipping, so it is the line of the token and not of the blanks or comments
    // before it.
    token.line = line_;
    lineStart_ = false;
    if (AtEnd()) return true;
    const char c = Peek();
    if (c == '"') return ReadText(token, error);
    if (IsDigit(c)) return ReadNumber(token, error);
    if (IsNameStart(c)) {
        const size_t start = pos_;
        while (IsNameChar(Peek())) ++pos_;
        token.kind = TokenKind::Name;
        token.text = std::string(in_.substr(start, pos_ - start));
        return true;
    }
    switch (c) {
    case ',': case '|': case '{': case '}': case '(': case ')': case '-': case '+':
        // A sign is a token of its own: "-1" arrives as '-' and then 1, and a Number token is
        // never negative.
        token.kind = TokenKind::Punct;
        token.punct = c;
        ++pos_;
        return true;
    default:
        break;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    char shown[8];
    // Bytes outside printable ASCII are shown in hexadecimal to keep the message readable; the
    // longest form, "0xFF", fits shown with its closing zero.
    if (byte >= 0x21 && byte < 0x7F) std::snprintf(shown, sizeof shown, "'%c'", c);
    else std::snprintf(shown, sizeof shown, "0x%02X", byte);
    error = "line " + std::to_string(line_) + ": unexpected character " + shown;
    return false;
}

}  // namespace plat::kernel
