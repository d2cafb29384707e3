// Reading settings files: the rules, the odd bytes, the cache.
#include <gtest/gtest.h>

#include <string>

#include "kernel_fixture.h"
#include "platform/include/system16.h"

namespace {

using ProfileRead = KernelTest;

constexpr const char* kIni = "control.ini";

// Reads one string through the public call and checks the returned length on the way. The size
// must be from 1 to 256: a larger one overruns buffer, and with 0 nothing is written, so strlen
// would find no terminator.
std::string Read(const char* section, const char* key, const char* def = "dflt", INT size = 64,
                 const char* file = kIni) {
    char buffer[256];
    // The filler leaves no zero byte in the buffer, so the terminator that strlen finds must come
    // from the call.
    std::memset(buffer, '#', sizeof buffer);
    const INT n = GetPrivateProfileString(section, key, def, buffer, size, file);
    EXPECT_EQ(n, static_cast<INT>(std::strlen(buffer)));
    return buffer;
}

TEST_F(ProfileRead, TableOfRules) {
    WriteFile(kIni,
              "; a comment\r\n"
              "orphan=before any section\r\n"
              "[Screen Saver.Tessaly]\r\n"
              "PWProtected=1\r\n"
              "  DemoPath  =   C:\\demo\\folder   \r\n"
              "empty=\r\n"
              "number=  42abc\r\n"
              "negative=-5\r\n"
              "big=70000\r\n"
              "word=abc\r\n"
              "dup=first\r\n"
              "dup=second\r\n"
              ";commented=no\r\n"
              "no equals sign\r\n"
              "[ScreenSaver]\r\n"
              "Password=SECRET\r\n"
              "[screensaver]\r\n"
              "Password=duplicate section\r\n"
              "Other=only in the duplicate\r\n");
    struct Case { const char* section; const char* key; const char* want; };
    const Case strings[] = {
        {"Screen Saver.Tessaly", "PWProtected", "1"},
        {"SCREEN SAVER.TESSALY", "pwprotected", "1"},      // names ignore case
        {"Screen Saver.Tessaly", "DemoPath", "C:\\demo\\folder"},   // blanks trimmed on both sides
        {"Screen Saver.Tessaly", "empty", ""},             // present but empty: not the default
        {"Screen Saver.Tessaly", "dup", "first"},          // the first of two keys
        {"ScreenSaver", "Password", "SECRET"},             // the first of two sections
        {"ScreenSaver", "Other", "dflt"},                  // ... and only the first
        {"Screen Saver.Tessaly", "commented", "dflt"},
        {"Screen Saver.Tessaly", "no equals sign", "dflt"},
        {"Screen Saver.Tessaly", "orphan", "dflt"},
        {"Missing", "PWProtected", "dflt"},                // absent section
        {"Screen Saver.Tessaly", "Missing", "dflt"},       // absent key
    };
    for (const Case& c : strings) EXPECT_EQ(Read(c.section, c.key), c.want) << c.section << "/" << c.key;

    struct IntCase { const char* key; INT def; UINT want; };
    // Leading blanks are skipped and digits are read up to the first other character, so "  42abc"
    // gives 42. A value without leading digits, such as abc, an empty one or -5, gives the
    // default. Results are 16 bits wide: a default of -1 comes back as 0xFFFF, and 70000 as 70000
    // - 65536 = 4464.
    const IntCase ints[] = {
        {"PWProtected", 0, 1}, {"number", 7, 42},  {"word", 7, 7},   {"empty", 9, 9},
        {"negative", 3, 3},    {"Missing", -1, 0xFFFF}, {"big", 0, static_cast<UINT>(70000 & 0xFFFF)},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Tessaly", c.key, c.def, kIni), c.want) << c.key;
}

TEST_F(ProfileRead, CutReadsAndDefaults) {
    WriteFile(kIni, "[s]\nk=0123456789abcdefghij0123456789\n");
    EXPECT_EQ(Read("s", "k", "", 21), "0123456789abcdefghij");   // size 21 keeps 20
    EXPECT_EQ(Read("s", "k", "", 1), "");
    // The default is cut like a stored value: size 5 leaves room for 4 characters.
    EXPECT_EQ(Read("s", "none", "long default", 5), "long");
    // A null default counts as an empty string.
    EXPECT_EQ(Read("s", "none", nullptr), "");
    char untouched[4] = "xyz";
    // With size 0 there is no room even for a terminator, so the call returns 0 and leaves the
    // buffer alone.
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", untouched, 0, kIni), 0);
    EXPECT_STREQ(untouched, "xyz");
}

TEST_F(ProfileRead, AbsentOrRefusedFiles) {
    EXPECT_EQ(Read("s", "k", "none", 64, "missing.ini"), "none");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 5, "missing.ini"), 5u);
    // A name with a folder in it must not reach outside the Windows directory.
    std::filesystem::create_directory(Path("sub"));
    // This file exists and holds the key, so getting the default back shows that the name was
    // refused, not that nothing was found.
    WriteFile("sub/x.ini", "[s]\nk=inside a folder\n");
    for (const char* name : {"sub/x.ini", "sub\\x.ini", "../x.ini", "..", "/etc/passwd", "C:\\x.ini", ""})
        EXPECT_EQ(Read("s", "k", "refused", 64, name), "refused") << name;
    // The name matches ignoring case, as the old system's file names did.
    WriteFile("CONTROL.INI", "[s]\nk=upper\n");
    // Only the upper-case file exists at this point, so on a case-sensitive host the value can be
    // found only by comparing directory entries ignoring case.
    EXPECT_EQ(Read("s", "k", "", 64, "control.ini"), "upper");
}

TEST_F(ProfileRead, AnyBytesReadSafely) {
    std::string garbage;
    // 7919 is odd, so the low byte runs through all 256 values before it repeats, 16 times in all.
    // Line feeds and brackets are among them, which is why a line feed precedes [s] below.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    const std::string longLine(100 * 1024, 'L');
    using namespace std::string_literals;   // the texts below hold zero bytes
    // The s suffix keeps the full length of each text. As plain C strings they would end at their
    // first zero byte and the test would lose the lines after it.
    WriteFile(kIni, garbage + "\n[s]\nlong=" + longLine + "\nnul=ab\0cd\n"s +
                        "cr=lone\rcarriage\n[\xFF\0\x01]\nk\0=v\n[t]\nlast=no final newline"s);
    EXPECT_EQ(Read("s", "nul"), "ab");   // a value ends at a zero byte for the reader
    // A carriage return without a line feed is part of the value, not the end of the line.
    EXPECT_EQ(Read("s", "cr"), "lone\rcarriage");
    EXPECT_EQ(Read("t", "last"), "no final newline");
    char big[200];
    EXPECT_EQ(GetPrivateProfileString("s", "long", "", big, sizeof big, kIni), 199);
    EXPECT_EQ(std::string(big), std::string(199, 'L'));
}

TEST_F(ProfileRead, KeyAndSectionLists) {
    WriteFile(kIni, "[a]\nx=1\ny=2\n[b]\n");
    char buffer[64];
    // A null key asks for the key names, each ended by a zero, with one more zero closing the
    // list. The count takes in the zero after each name but not the closing one: x, 0, y, 0 make
    // 4.
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, kIni), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("x\0y\0\0", 5));
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, kIni), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\0\0", 5));
    // A cut list returns size - 2, here 2, so that both closing zeros still fit.
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, "", buffer, 4, kIni), 2);   // cut, still two zeros at the end
    EXPECT_EQ(std::string(buffer, 4), std::string("x\0\0\0", 4).substr(0, 2) + std::string(2, '\0'));
}

TEST_F(ProfileRead, EveryChangeOfTheFileIsNoticed) {
    WriteFile(kIni, "[s]\nk=1\n");
    // The reads between the changes matter: each one gives a cache the chance to hold the old
    // text, so the next read shows that the change was noticed.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, kIni), 1u);
    WriteFile(kIni, "[s]\nk=2\n");   // same size, same inode, written again in place
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, kIni), 2u);
    WriteFile("other.ini", "[s]\nk=3\n");
    std::filesystem::rename(Path("other.ini"), Path(kIni));   // replaced by another file
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, kIni), 3u);
    std::filesystem::remove(Path(kIni));
    // Removal counts as a change too: the default comes back, not the last value read.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 9, kIni), 9u);
}

TEST_F(ProfileRead, WindowsDirectory) {
    char buffer[512];
    const UINT n = GetWindowsDirectory(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), dir_);
    EXPECT_EQ(n, dir_.size());
    // A buffer that is too small is left alone, and the result is then the length plus the
    // terminator. A fixture path of 26 characters gives 27, while the successful call above
    // returns 26.
    char tiny[4] = "abc";
    EXPECT_EQ(GetWindowsDirectory(tiny, sizeof tiny), dir_.size() + 1);   // the size it needs
    EXPECT_STREQ(tiny, "abc");
}

}  // namespace
