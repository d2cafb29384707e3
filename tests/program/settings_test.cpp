// The saver's texts and its two settings, read when the options dialog
// opens and written back when it closes.
#include "program_test.h"

using namespace progtest;
using plat::Session;

namespace {

using progtest::operator<<;

// The same text as string 1007. Lookups through IniValue ignore case, so a file that spells the
// section in lower case is still found.
const char* const kSection = "Screen Saver.Tessaly";

// One settings file and what should come of it. An empty ini means that no file is written at all.
struct SettingsCase {
    const char* name;
    std::string ini;
    INT flag;                  // ProtectionFlag as read
    std::string folder;        // DemoFolder as read
    std::string written;       // DemoPath as written back by Cancel
};

class Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, AreReadWithTheirDefaultsAndWrittenBackOnCancel) {
    const SettingsCase& c = GetParam();
    // The session is created first because it supplies the directory the file goes in; the file
    // must be there before Start, as the settings are read when the dialog opens.
    Session s(SaverImage(), Options("/c"));
    if (!c.ini.empty()) WriteIni(s, c.ini);
    s.Start();
    // These are the saver's own globals, read while the options dialog is still open.
    EXPECT_EQ(ProtectionFlag, c.flag);
    EXPECT_EQ(std::string(DemoFolder), c.folder);
    s.Key(VK_ESCAPE);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(SavedValue(s, kSection, "PWProtected"), std::to_string(c.flag));
    // SavedValue gives "<absent>" for a missing key, so an empty expected value means that Cancel
    // wrote the key with nothing after it, even when there was no file before.
    EXPECT_EQ(SavedValue(s, kSection, "DemoPath"), c.written);
}

// 3 + 77 = 80 characters, two more than the 78 that DemoFolder is expected to hold.
const std::string k80 = "C:\\" + std::string(77, 'p');

INSTANTIATE_TEST_SUITE_P(
    Table, Settings,
    ::testing::Values(SettingsCase{"NoFile", "", 0, "", ""},
                      SettingsCase{"OtherSectionOnly", "[ScreenSaver]\nPassword=kiC\n", 0, "", ""},
                      SettingsCase{"On", "[Screen Saver.Tessaly]\nPWProtected=1\nDemoPath=C:\\savers\n", 1,
                                   "C:\\savers", "C:\\savers"},
                      SettingsCase{"Off", "[Screen Saver.Tessaly]\nPWProtected=0\n", 0, "", ""},
                      SettingsCase{"EmptyValue", "[Screen Saver.Tessaly]\nPWProtected=\n", 0, "", ""},
                      SettingsCase{"FullLengthDemoPath", "[Screen Saver.Tessaly]\nDemoPath=" + k80.substr(0, 78) + "\n",
                                   0, k80.substr(0, 78), k80.substr(0, 78)},
                      // what is held is cut, what the file holds is kept
                      SettingsCase{"LongDemoPathIsCutButKept", "[screen saver.tessaly]\nDemoPath=" + k80 + "\n", 0,
                                   k80.substr(0, 78), k80}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is shared with other programs, so a write must leave comments and foreign sections
// alone.
TEST(Settings, CancelKeepsTheRestOfTheFile) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, "; shared by every saver\n[ScreenSaver]\nPassword=kiC\n[Other]\nKey=Value\n");
    s.Start();
    s.Key(VK_ESCAPE);
    ASSERT_TRUE(s.RunUntilExit());
    std::string text = ReadFile(IniPath(s));
    EXPECT_NE(text.find("; shared by every saver"), std::string::npos);
    EXPECT_EQ(IniValue(text, "ScreenSaver", "Password"), "kiC");
    EXPECT_EQ(IniValue(text, "Other", "Key"), "Value");
    // The file had no such key: the default is written even on Cancel.
    EXPECT_EQ(IniValue(text, kSection, "PWProtected"), "0");
}

// The saver window loads the texts again after start-up did its one.
TEST(Texts, AreLoadedFromTheStringTable) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    // These globals are expected to match the string table checked in resources_test.cpp, so a
    // reworded string has to be changed in both tests.
    EXPECT_STREQ(SaverSection, "Screen Saver.Tessaly");
    EXPECT_STREQ(ProtectedKey, "PWProtected");
    EXPECT_STREQ(IniFileName, "control.ini");
    EXPECT_STREQ(PasswordSection, "ScreenSaver");
    EXPECT_STREQ(PasswordKey, "Password");
    EXPECT_STREQ(MismatchText,
                 "The values for New Password and Retype New Password do not match.\n\nTry again.");
    EXPECT_STREQ(ChangePasswordCaption, "Change Password");
    EXPECT_STREQ(WrongOldPasswordText,
                 "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then "
                 "try again.");
    EXPECT_STREQ(NoHelpMemoryText,
                 "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
                 "memory, and then try again.");
    EXPECT_STREQ(HelpFileName, "control.hlp");
    EXPECT_STREQ(DemoFileName, "ssquil.ssv");
    EXPECT_STREQ(PromptTitle, "");
}

}  // namespace
