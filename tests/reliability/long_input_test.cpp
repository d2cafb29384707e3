// The longest inputs through the program's fixed buffers: a DemoPath of 78
// characters and more, passwords of 20 characters and more, typed or
// stored, and very long values.  Under the sanitizers an overrun fails.
#include <gtest/gtest.h>

#include "isolated_run.h"

namespace {

using namespace reliability;
using plat::Button;

constexpr size_t kDemoFolderKeeps = 78;
constexpr size_t kPasswordKeeps = 20;

std::string Ini(const std::string& protectedValue, const std::string& demoPath, const std::string& password) {
    return "[Screen Saver.Tessaly]\r\nPWProtected=" + protectedValue + "\r\nDemoPath=" + demoPath +
           "\r\n[ScreenSaver]\r\nPassword=" + password + "\r\n";
}

Report RunWith(const std::string& commandLine, const std::string& ini, const Driver& drive, std::string* after = nullptr) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/control.ini", ini);
    Report r = RunIsolated(commandLine, dir, Arming{}, drive);
    if (after) *after = ReadFile(dir + "/control.ini");
    std::filesystem::remove_all(dir);
    return r;
}

bool SaverShown(plat::Session& s) {
    bool shown = false;
    if (!s.Exited()) s.Call([&] { shown = SaverWindow && IsWindowVisible(SaverWindow); });
    return shown;
}

// A DemoPath of any length is held to its first 78 characters; the demo
// that can't be found is said on the screen, and a wake ends the saver.
TEST(LongInputs, DemoPathOfAnyLength) {
    for (size_t length : {kDemoFolderKeeps - 1, kDemoFolderKeeps, kDemoFolderKeeps + 1, size_t(300), size_t(100000)}) {
        std::string path = "C:\\";
        while (path.size() < length) path += char('a' + path.size() % 26);
        const Report r = RunWith("/s", Ini("0", path, ""), [&](plat::Session& s, std::string& problems) {
            s.Wait(200);
            if (!SaverShown(s)) problems += "the saver did not run\n";
            std::string held;
            s.Call([&] { held = DemoFolder; });
            if (held != path.substr(0, kDemoFolderKeeps)) problems += "DemoFolder holds '" + held + "'\n";
            s.Key('A');
            s.RunUntilExit(5000);
        });
        ASSERT_TRUE(r.finished) << length << ": signal " << r.signal;
        EXPECT_EQ(r.problems, "") << length;
        EXPECT_TRUE(r.exited) << length;
        EXPECT_EQ(r.exitCode, 0) << length;
    }
}

// Typed into the prompt: the edit keeps 20 characters, so a longer text is
// its first 20.  A stored value longer than 20 characters reads as its
// first 20, which no typed password matches after scrambling here.
TEST(LongInputs, PasswordsOfTwentyAndMoreAtThePrompt) {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    struct Case {
        const char* name;
        std::string stored;
        std::string typed;
        bool unlocks;
    };
    const Case cases[] = {
        {"Twenty", Scrambled(twenty), twenty, true},
        {"TypedLonger", Scrambled(twenty), twenty + "UVWXYZ0123456789", true},
        {"StoredLonger", Scrambled(twenty) + std::string(100000, 'x'), twenty, true},
        {"StoredGarbage", std::string(100000, '\xA5'), std::string(40, 'q'), false},
    };
    for (const Case& c : cases) {
        const Report r = RunWith("/s", Ini("1", "C:\\none", c.stored), [&](plat::Session& s, std::string& problems) {
            s.Key('A');
            s.Type(c.typed);
            s.Key(VK_RETURN);
            if (c.unlocks) {
                s.RunUntilExit(5000);
                if (!s.Exited()) problems += "the right password did not unlock\n";
                return;
            }
            s.Key(VK_RETURN);   // the notice
            if (!SaverShown(s)) problems += "a wrong password unlocked\n";
            s.Deactivate();
            s.Activate();
        });
        ASSERT_TRUE(r.finished) << c.name << ": signal " << r.signal;
        EXPECT_EQ(r.problems, "") << c.name;
    }
}

// Typed into the change-password dialog: 30 characters are kept as 20, and
// the stored value is the scramble of those 20.
TEST(LongInputs, NewPasswordLongerThanTwenty) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    std::string after;
    const Report r = RunWith("/c", Ini("1", "", ""), [&](plat::Session& s, std::string& problems) {
        if (!s.At(ID_SET_PASSWORD)) problems += "no Set Password button\n";
        s.Click(Button::Left);
        s.Type(thirty);
        s.Key(VK_TAB);
        s.Type(thirty);
        s.Key(VK_RETURN);
        if (!s.At(IDOK)) problems += "no OK button\n";
        s.Click(Button::Left);
        s.RunUntilExit(5000);
    }, &after);
    ASSERT_TRUE(r.finished) << "signal " << r.signal;
    EXPECT_EQ(r.problems, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(after.find("Password=" + Scrambled(thirty.substr(0, kPasswordKeeps)) + "\r\n"), std::string::npos)
        << after;
}

// A PWProtected value of 100,000 digits and other huge values: the number
// reads in 16 bits and the program goes on.
TEST(LongInputs, HugeValues) {
    const std::string huge = "1" + std::string(100000, '0');
    const Report r = RunWith("/c", Ini(huge, std::string(100000, 'd'), std::string(100000, 'p')),
                         [&](plat::Session& s, std::string&) {
                             s.Key(VK_ESCAPE);
                             s.RunUntilExit(5000);
                         });
    ASSERT_TRUE(r.finished) << "signal " << r.signal;
    EXPECT_EQ(r.problems, "");
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
