// The shared password's stored form, which every saver of the system must
// produce bit for bit.
#include "program_test.h"

using namespace progtest;
using plat::Session;

namespace {

using progtest::operator<<;

std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

struct ScrambleCase {
    const char* name;
    std::string typed;
    std::string stored;
};

class Scramble : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(Scramble, GivesTheStoredForm) {
    EXPECT_EQ(Hex(Scrambled(GetParam().typed)), Hex(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Scramble,
    ::testing::Values(
        ScrambleCase{"Lower", "abc", "kiC"}, ScrambleCase{"Upper", "ABC", "kiC"},
        ScrambleCase{"Mixed", "aBc", "kiC"}, ScrambleCase{"Empty", "", ""},
        // one character: forward only, XOR 1 then 0x2A
        ScrambleCase{"OneLetter", "a", "j"},
        // both steps refused: a character that is not allowed itself stays
        ScrambleCase{"OneRefused", "\x0a", "\x0a"},
        // two characters: position 0 backward XOR 0 changes nothing, then the neighbour
        ScrambleCase{"TwoLetters", "ab", "A*"},
        // letters above 0xDF uppercase by the ANSI set first; 0xF7 has no capital
        ScrambleCase{"AnsiLetter", "\xe0", Scrambled("\xc0")}, ScrambleCase{"Division", "\xf7", Scrambled("\xf7")}),
    [](const auto& info) { return std::string(info.param.name); });

// The allowed results of a XOR step, from the table of the format.
bool Allowed(int c) {
    if (c >= 0x21 && c <= 0x7E) return c != 0x3D && c != 0x5B && c != 0x5D;
    return c == 0x91 || c == 0x92 || c >= 0xA0;
}

TEST(Scramble, AStepIsTakenExactlyWhenItGivesAnAllowedCharacter) {
    for (int result = 0; result < 256; result++) {
        BYTE ch = 0x55;
        BOOL taken = TryXorChar(&ch, (WORD)(0x5500 | (result ^ 0x55)));    // only the low byte counts
        EXPECT_EQ(taken != 0, Allowed(result)) << "result " << result;
        EXPECT_EQ(ch, taken ? result : 0x55) << "result " << result;
    }
}

TEST(Scramble, KeepsTheLengthOfTwentyCharactersAndNeverZeroes) {
    std::string stored = Scrambled("abcdefghij0123456789");
    ASSERT_EQ(stored.size(), 20u);
    for (unsigned char c : stored) EXPECT_NE(c, 0);
    EXPECT_EQ(Hex(Scrambled("ABCDEFGHIJ0123456789")), Hex(stored));
}

TEST(StoredPassword, IsReadAsAtMostTwentyCharactersAndTestedIgnoringCase) {
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, "[ScreenSaver]\nPassword=" + std::string(25, 'Q') + "\n");
    s.Start();
    char stored[PASSWORD_BUFFER + 8] = {};
    s.Call([&] { ReadStoredPassword(stored); });
    EXPECT_EQ(std::string(stored), std::string(20, 'Q'));

    BOOL lowerStored = FALSE, wrong = TRUE, written = FALSE;
    char typed[PASSWORD_BUFFER];
    s.Call([&] {
        WritePrivateProfileString("ScreenSaver", "Password", "KIc", "control.ini");
        lstrcpy(typed, "abc");
        lowerStored = TestTypedPassword(typed);    // "kiC" against "KIc"
        lstrcpy(typed, "abd");
        wrong = TestTypedPassword(typed);
        lstrcpy(typed, "Abc");
        written = WriteNewPassword(typed);
    });
    EXPECT_TRUE(lowerStored);
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(written);
    EXPECT_EQ(SavedValue(s, "ScreenSaver", "Password"), "kiC");
}

}  // namespace
