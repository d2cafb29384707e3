// The string calls over the whole ANSI set, and their null safety.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/include/system16.h"

namespace {

// The rule the system's set follows, written out independently of the code.
unsigned char ExpectedUpper(unsigned c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return static_cast<unsigned char>(c);
}

TEST(AnsiCase, UpperAndLowerOverEveryByte) {
    for (unsigned c = 1; c < 256; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        AnsiUpper(text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), ExpectedUpper(c)) << "byte " << c;
        // The single-character form: the character in the low byte of the pointer.
        const auto single = reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c))));
        EXPECT_EQ(single, ExpectedUpper(c)) << "byte " << c;
    }
    for (unsigned c = 1; c < 256; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        AnsiLower(text);
        const unsigned char lower = static_cast<unsigned char>(text[0]);
        if (ExpectedUpper(c) != c) {
            EXPECT_EQ(lower, c) << "a lower-case letter stays";
        } else if (lower != c) {
            EXPECT_EQ(ExpectedUpper(lower), c) << "byte " << c << " lowers to its own partner";
        }
    }
    // The bytes the rule leaves alone, named: the division sign, y-diaeresis, the 0x80-0xBF range.
    char text[] = "\xF7\xFF\x8A\x9A\xB5 az\xE0\xFE";
    AnsiUpper(text);
    EXPECT_STREQ(text, "\xF7\xFF\x8A\x9A\xB5 AZ\xC0\xDE");
}

TEST(AnsiCase, CompareIgnoringCaseOverEveryPair) {
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned b = 1; b < 256; ++b) {
            const char ta[] = {'x', static_cast<char>(a), 0};
            const char tb[] = {'X', static_cast<char>(b), 0};
            const bool equal = lstrcmpi(ta, tb) == 0;
            ASSERT_EQ(equal, ExpectedUpper(a) == ExpectedUpper(b)) << a << " vs " << b;
            if (!equal) {
                ASSERT_EQ(lstrcmpi(ta, tb), -lstrcmpi(tb, ta)) << a << " vs " << b;
            }
        }
    }
}

TEST(AnsiCase, Order) {
    struct Case { const char* a; const char* b; int cmpi; int cmp; };
    const Case cases[] = {
        {"abc", "ABC", 0, -1},        // lower case sorts before upper case
        {"ABC", "abc", 0, 1},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},        // a prefix comes first
        {"", "", 0, 0},
        {"B", "a", 1, 1},             // the letter decides before its case
        {"\xE9t\xE9", "\xC9T\xC9", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi) << c.a << " / " << c.b;
        EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp) << c.a << " / " << c.b;
    }
}

TEST(KernelStrings, CopyConcatLengthAndNulls) {
    char buffer[32] = "abc";
    EXPECT_EQ(lstrlen(buffer), 3);
    EXPECT_EQ(lstrcat(buffer, "def"), buffer);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(lstrcpy(buffer, "xy"), buffer);
    EXPECT_STREQ(buffer, "xy");

    // A null text reads as empty; a null destination is never written.
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_STREQ(lstrcpy(buffer, nullptr), "");
    std::strcpy(buffer, "q");
    EXPECT_STREQ(lstrcat(buffer, nullptr), "q");
    EXPECT_EQ(lstrcpy(nullptr, "a"), nullptr);
    EXPECT_EQ(lstrcat(nullptr, "a"), nullptr);
    EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
    EXPECT_LT(lstrcmp(nullptr, "a"), 0);
    EXPECT_EQ(AnsiUpper(nullptr), nullptr);
}

}  // namespace
