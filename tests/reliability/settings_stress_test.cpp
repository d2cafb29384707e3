// The settings file under stress, through the program: the options dialog
// reads and writes control.ini whatever it holds, and keeps every byte it
// does not change.
#include <ostream>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <thread>
#include <vector>

#include "isolated_run.h"
#include "platform/src/kernel/environment.h"
#include "platform/src/kernel/reset.h"

namespace {

using namespace reliability;
using plat::Button;

// Only the first occurrence changes. Text is a copy, so the caller's string stays as it was. A
// missing needle is recorded as a test failure and the text comes back unchanged, since replace at
// npos would throw.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The query runs inside Call and leaves its result in the local variable by reference, so the
// answer is there once Call is done.
bool Checked(plat::Session& s) {
    bool checked = false;
    s.Call([&] { checked = IsDlgButtonChecked(s.ActiveWindow(), ID_PROTECTED) != 0; });
    return checked;
}

// A control that can't be reached adds a line to problems and gets no click. The driver then goes
// on with its next step, and the test fails later on the text collected.
void Click(plat::Session& s, int id, std::string& problems) {
    if (!s.At(id)) {
        problems += "no control " + std::to_string(id) + "\n";
        return;
    }
    s.Click(Button::Left);
}

// Opens the options dialog, expects the check box as given, toggles it, OK.
Driver ToggleAndOk(bool checkedAtOpen) {
    // The captures are copies because the returned driver is run after ToggleAndOk has ended and
    // its parameter is gone.
    return [=](plat::Session& s, std::string& problems) {
        // This has to come before the first click, which turns the box over.
        if (Checked(s) != checkedAtOpen) problems += "the check box did not show the setting as read\n";
        Click(s, ID_PROTECTED, problems);
        Click(s, IDOK, problems);
        s.RunUntilExit(5000);
    };
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Any byte value
// can occur, zero bytes and line ends among them.
std::string Garbage(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(rng() & 0xFF);
    return out;
}

// The size is tested before each section, so the text ends with a whole section a little past 10
// MiB. Section 0 takes 11 + 9 + 207 = 227 bytes, and each further digit in the number adds two.
std::string TenMegabytes() {
    std::string out;
    for (int i = 0; out.size() < 10u * 1024 * 1024; ++i)
        out += "[Saver " + std::to_string(i) + "]\r\nSpeed=" + std::to_string(i) + "\r\nName=" + std::string(200, 'n') +
               "\r\n";
    return out;
}

// checkedAtOpen must agree with the first PWProtected value in before, because the driver compares
// the box with it. The expected file is worked out from before, so the big texts are not written
// out twice.
struct StressCase {
    const char* name;
    std::string before;
    bool checkedAtOpen;
    std::string (*expected)(const std::string& before);
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const StressCase& c, std::ostream* os) { *os << c.name; }

const std::string kOurs = "[Screen Saver.Tessaly]\r\nPWProtected=0\r\nDemoPath=C:\\demo\r\n";

// One digit takes the place of another, so the expected file is exactly as long as the one before.
// With the key there twice, only the first is changed.
std::string OnTurnedOn(const std::string& b) { return Replaced(b, "PWProtected=0", "PWProtected=1"); }

// The settings sit between other content, so damage on either side shows. The 4096 bytes after
// them in the first case break off inside the Name value of section 17, with no line end: ten
// sections of 227 bytes and seven of 229 make 3873. The line break after the first garbage makes
// the section header start a line of its own.
std::vector<StressCase> StressCases() {
    const std::string longLine(100000, 'L');
    return {
        {"TenMegabytes", TenMegabytes() + kOurs + TenMegabytes().substr(0, 4096), false, &OnTurnedOn},
        {"BinaryGarbage", Garbage(64 * 1024, 1) + "\r\n" + kOurs + Garbage(4096, 2), false, &OnTurnedOn},
        {"LinesOf100000Bytes",
         "[Other]\r\nLong=" + longLine + "\r\n[Screen Saver.Tessaly]\r\nPWProtected=0\r\nDemoPath=" + longLine +
             "\r\n[After]\r\nAlso=" + longLine + "\r\n",
         false, &OnTurnedOn},   // a DemoPath too long to hold is left as the file has it
        {"NoNewlineAtTheEnd", "[Other]\nx=1\n[Screen Saver.Tessaly]\nPWProtected=1\nDemoPath=C:\\demo", true,
         [](const std::string& b) { return Replaced(b, "PWProtected=1", "PWProtected=0"); }},
        {"SectionAndKeyTwice",
         "[Screen Saver.Tessaly]\r\nPWProtected=0\r\nPWProtected=1\r\nDemoPath=C:\\demo\r\n"
         "[screen saver.tessaly]\r\nPWProtected=1\r\nDemoPath=C:\\other\r\n",
         false, &OnTurnedOn},   // the first of each counts, and only it changes
    };
}

class SettingsStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(SettingsStress, OptionsReadTheFirstValueAndOkChangesOnlyItsKeys) {
    const StressCase& c = GetParam();
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/control.ini", c.before);
    const Report r = RunIsolated("/c", dir, Arming{}, ToggleAndOk(c.checkedAtOpen));
    // The result is read and the folder removed before any ASSERT, which would leave the test at
    // once and the folder behind.
    const std::string after = ReadFile(dir + "/control.ini");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(r.finished) << "signal " << r.signal;
    EXPECT_EQ(r.problems, "");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    const std::string expected = c.expected(c.before);
    EXPECT_EQ(after.size(), expected.size());
    // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both on a mismatch,
    // ten megabytes each in the largest case.
    EXPECT_TRUE(after == expected) << "control.ini differs from what was expected";
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStress, ::testing::ValuesIn(StressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file or folder that can't be written: the new password is
// said not to be saved, OK writes nothing, nothing is lost, the program
// ends as usual.
struct LockedCase {
    const char* name;
    // True takes write permission from the folder, false from control.ini itself.
    bool folder;
};
void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlySettings : public ::testing::TestWithParam<LockedCase> {};

TEST_P(ReadOnlySettings, WritesFailAndNothingIsLost) {
    const std::string dir = MakeTempDir();
    const std::string ini = dir + "/control.ini";
    const std::string before = "[Other]\r\nx=1\r\n" + kOurs;
    WriteFile(ini, before);
    // This must follow WriteFile. Mode 0555 still lets the file be opened by name but no entry be
    // made, renamed or removed in the folder; 0444 leaves the file readable only.
    chmod(GetParam().folder ? dir.c_str() : ini.c_str(), GetParam().folder ? 0555 : 0444);
    const Report r = RunIsolated("/c", dir, Arming{}, [](plat::Session& s, std::string& problems) {
        Click(s, ID_PROTECTED, problems);
        Click(s, ID_SET_PASSWORD, problems);
        s.Type("newpass");
        s.Key(VK_TAB);
        s.Type("newpass");
        s.Key(VK_RETURN);
        // The message has to be looked for while its box is still up, since the next Return closes
        // it.
        if (s.WindowsJson().find("could not be saved") == std::string::npos)
            problems += "the failed password write was not reported\n";
        s.Key(VK_RETURN);    // the box
        s.Key(VK_ESCAPE);    // the change-password dialog
        Click(s, IDOK, problems);
        s.RunUntilExit(5000);
    });
    const std::string after = ReadFile(ini);
    // Removing a file needs write permission on its folder, so that comes back first. The file's
    // own mode does not matter for this.
    chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(r.finished) << "signal " << r.signal;
    EXPECT_EQ(r.problems, "");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Locked, ReadOnlySettings,
                         ::testing::Values(LockedCase{"File", false}, LockedCase{"Folder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLink, TheTargetIsUpdatedAndTheLinkKept) {
    const std::string dir = MakeTempDir();
    std::filesystem::create_directory(dir + "/shared");
    WriteFile(dir + "/shared/settings.ini", kOurs);
    // A relative target is resolved from the folder that holds the link, here dir.
    std::filesystem::create_symlink("shared/settings.ini", dir + "/control.ini");
    const Report r = RunIsolated("/c", dir, Arming{}, ToggleAndOk(false));
    // is_symlink looks at the entry itself and does not follow it. Had a new file been put in
    // place of control.ini, this would be false.
    const bool stillLink = std::filesystem::is_symlink(dir + "/control.ini");
    const std::string target = ReadFile(dir + "/shared/settings.ini");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(r.finished) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(stillLink);
    EXPECT_EQ(target, OnTurnedOn(kOurs));
}

// Another saver writes its own keys while several options dialogs turn
// protection over and press OK: every write of the other saver survives,
// and the saver's own keys stay whole.
TEST(SettingsConcurrency, AnotherWriterAtTheSameTimeLosesNothing) {
    constexpr int kDialogs = 4;
    constexpr int kOtherKeys = 150;
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/control.ini", kOurs);
    const std::string script = dir + "/ok.script";
    // Written before the forks, so each dialog finds the whole script. The second control, 1, is
    // IDOK.
    WriteFile(script, "at 103\nclick left\nat 1\nclick left\n");
    std::vector<pid_t> dialogs;
    for (int i = 0; i < kDialogs; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("TESSALY_DISPLAY", "headless", 1);
            setenv("TESSALY_WINDIR", dir.c_str(), 1);
            setenv("TESSALY_SCRIPT", script.c_str(), 1);
            // execl returns only when it fails. _exit then ends the child without running the test
            // program's exit handlers, and 127 fails the check for status 1 below.
            execl(TESSALY_EXE, TESSALY_EXE, "/c", (char*)nullptr);
            _exit(127);
        }
        dialogs.push_back(pid);
    }
    plat::kernel::ResetSystem();
    // The parent's profile calls name control.ini without a path, so this points them at the same
    // file the dialogs use.
    plat::kernel::SetWindowsDirectory(dir);
    for (int k = 0; k < kOtherKeys; ++k) {
        const std::string key = "Key" + std::to_string(k);
        EXPECT_TRUE(WritePrivateProfileString("Other Saver", key.c_str(), "v", "control.ini"));
    }
    // All dialogs must have ended before the file is read back, or a late write could still change
    // it.
    for (pid_t pid : dialogs) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    }
    WritePrivateProfileString(nullptr, nullptr, nullptr, "control.ini");   // forget what is cached
    char value[16];
    for (int k = 0; k < kOtherKeys; ++k) {
        const std::string key = "Key" + std::to_string(k);
        // A key that is missing reads as the default, "lost", so the failure names the key that
        // vanished.
        GetPrivateProfileString("Other Saver", key.c_str(), "lost", value, sizeof value, "control.ini");
        EXPECT_STREQ(value, "v") << key;
    }
    // Each dialog turned protection over from what it read when it opened.
    GetPrivateProfileString("Screen Saver.Tessaly", "PWProtected", "lost", value, sizeof value, "control.ini");
    // Both values are right, depending on timing. Two dialogs in turn take 0 to 1 and back to 0,
    // while two that both read 0 each write 1.
    EXPECT_TRUE(std::string(value) == "0" || std::string(value) == "1") << value;
    GetPrivateProfileString("Screen Saver.Tessaly", "DemoPath", "lost", value, sizeof value, "control.ini");
    EXPECT_STREQ(value, "C:\\demo");
    std::filesystem::remove_all(dir);
}

}  // namespace
