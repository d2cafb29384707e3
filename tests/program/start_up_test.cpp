// The program's start: the command line chooses the mode, one saver at a
// time, and each failure of start-up ends as it should.
#include <ostream>
#include "program_test.h"

using namespace progtest;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

// The tests recognize the options dialog by this caption, so it has to match the dialog's title
// exactly.
const char* const kOptionsCaption = "Tessaly Screen Saver Options";

struct ModeCase {
    const char* commandLine;
    bool saver;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << '"' << c.commandLine << '"'; }

// Each case checks the mode twice: by the window that appears, and by the exit code once a key has
// closed it, 0 for the saver and 1 for the options dialog.
class CommandLine : public ::testing::TestWithParam<ModeCase> {};

// The whole text is compared ignoring case; anything else opens the
// options dialog.
TEST_P(CommandLine, ChoosesTheMode) {
    Session s(SaverImage(), Options(GetParam().commandLine));
    s.Start();
    if (GetParam().saver) {
        ASSERT_NE(SaverWindow, 0);
        EXPECT_TRUE(Visible(s, SaverWindow));
        s.Key('A');
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 0);
    } else {
        EXPECT_EQ(SaverWindow, 0);
        EXPECT_EQ(ActiveCaption(s), kOptionsCaption);
        s.Key(VK_ESCAPE);
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 1);
    }
}

// The near misses matter most: "/s 1234", " /s" and "/sc" all contain the saver switch but differ
// from it as whole texts, so they open the options. There is no name generator here, so cases go
// by index: the empty command line is 9, " /s" is 11.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine,
                         ::testing::Values(ModeCase{"/s", true}, ModeCase{"-s", true}, ModeCase{"s", true},
                                           ModeCase{"/S", true}, ModeCase{"-S", true}, ModeCase{"S", true},
                                           ModeCase{"/c", false}, ModeCase{"-c", false}, ModeCase{"C", false},
                                           ModeCase{"", false}, ModeCase{"/s 1234", false},
                                           ModeCase{" /s", false}, ModeCase{"/sc", false}));

// "/c" and its like give the options dialog the window active when it
// opens as owner; any other command line none.
struct OwnerCase {
    const char* name;
    const char* commandLine;
    bool owned;
};

class OptionsOwner : public ::testing::TestWithParam<OwnerCase> {};

// At namespace scope because the start hook, a lambda without captures, stores the window here and
// the test body compares with it later.
HWND ActiveAtStart = 0;

TEST_P(OptionsOwner, IsTheActiveWindowOnlyForTheConfigureSwitch) {
    // Set before the session starts, so that another window is already active when the program
    // opens its dialog. Without it there would be no known owner to expect.
    BeforeEntry() = [](HINSTANCE instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = "ActiveBefore";
        RegisterClass(&wc);
        ActiveAtStart = CreateWindowEx(0, "ActiveBefore", "Desktop", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0,
                                       instance, 0);
        SetActiveWindow(ActiveAtStart);
    };
    Session s(SaverImage(), Options(GetParam().commandLine));
    s.Start();
    HWND dlg = s.ActiveWindow();
    ASSERT_EQ(TextOf(s, dlg), kOptionsCaption);
    // Were this 0, the owned cases would expect an owner of 0, and a dialog without any owner
    // would pass.
    ASSERT_NE(ActiveAtStart, 0);
    HWND owner = 0;
    // The lambda fills a local by reference, and the next line reads it, so this relies on Call
    // finishing the lambda before it returns.
    s.Call([&] { owner = GetWindow(dlg, GW_OWNER); });
    EXPECT_EQ(owner, GetParam().owned ? ActiveAtStart : 0);
}

// "/x" shows that an unknown switch still opens the dialog, but without an owner, just like the
// empty command line.
INSTANTIATE_TEST_SUITE_P(Table, OptionsOwner,
                         ::testing::Values(OwnerCase{"Slash", "/c", true}, OwnerCase{"CapitalC", "C", true},
                                           OwnerCase{"Empty", "", false}, OwnerCase{"Other", "/x", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, RegistersTheHelpMessageUnderTheSectionNameAndInstallsTheHook) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    EXPECT_STREQ(SaverSection, "Screen Saver.Tessaly");
    UINT registered = 0;
    // Registering the same string again yields the same message number, so equality shows which
    // string the program registered.
    s.Call([&] { registered = RegisterWindowMessage("Screen Saver.Tessaly"); });
    EXPECT_EQ(HelpMessage, registered);
    EXPECT_NE(HelpHookProc, 0u);
    s.Key('A');
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(HelpHookProc, 0u);    // removed and freed at the end
}

// A saver start while another copy runs (in either mode) ends at once;
// configure mode makes no such check.
struct CopyCase {
    const char* name;
    const char* running;
};

class AnotherCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(AnotherCopy, RefusesASecondSaverOnly) {
    Session s(SaverImage(), Options(GetParam().running));
    s.Start();
    // This copy gets no input that could end it, so it has to stop by itself. The configure copy
    // below needs its Escape and returns the 1 of a closed dialog.
    EXPECT_EQ(RunTessaly("/s", s.WindowsDir(), ""), 0);
    EXPECT_EQ(RunTessaly("/c", s.WindowsDir(), "key Escape\n"), 1);
    // The first copy has to survive both later starts.
    EXPECT_FALSE(s.Exited());
}

INSTANTIATE_TEST_SUITE_P(Table, AnotherCopy,
                         ::testing::Values(CopyCase{"Saver", "/s"}, CopyCase{"Options", "/c"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    Fault fault;
    int atUse;
    const char* commandLine;
    int exitCode;          // -1: the mode runs on as usual
};

class StartUpFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailure, EndsAsItShould) {
    const FailureCase& c = GetParam();
    // Armed before the session starts, so that calls made during start-up count as uses.
    ArmAtStart(c.fault, c.atUse);
    Session s(SaverImage(), Options(c.commandLine));
    s.Start();
    if (c.exitCode >= 0) {
        // No key is sent on this path: the program has to end by itself.
        ASSERT_TRUE(s.RunUntilExit(1000));
        EXPECT_EQ(s.ExitCode(), c.exitCode);
        EXPECT_EQ(SaverWindow, 0);
        return;
    }
    // Without the help message or its hook both modes still run.
    EXPECT_EQ(HelpHookProc, 0u);
    // Converted to a string so that the text is compared, not the pointers.
    if (std::string(c.commandLine) == "/s") {
        ASSERT_NE(SaverWindow, 0);
        s.Key('A');
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 0);
    } else {
        EXPECT_EQ(ActiveCaption(s), kOptionsCaption);
        s.Key(VK_ESCAPE);
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailure,
    ::testing::Values(FailureCase{"NoHelpMessageSaver", Fault::RegisterWindowMessage, 1, "/s", -1},
                      FailureCase{"NoHelpMessageOptions", Fault::RegisterWindowMessage, 1, "/c", -1},
                      FailureCase{"NoHookInstance", Fault::MakeProcInstance, 1, "/s", -1},
                      FailureCase{"NoClass", Fault::RegisterClass, 1, "/s", 0},
                      FailureCase{"NoWindow", Fault::CreateWindowEx, 1, "/s", 0},
                      // the hook's instance is the first, the options dialog's the second
                      FailureCase{"NoOptionsInstance", Fault::MakeProcInstance, 2, "/c", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed dialog call gives the same 1 as a dialog closed with Escape, unlike the missing
// procedure instance in the table above, which gives 0.
TEST(StartUp, TheOptionsDialogThatCannotBeCreatedStillExitsWithOne) {
    ArmAtStart(Fault::DialogBox, 1);
    Session s(SaverImage(), Options("/c"));
    s.Start();
    ASSERT_TRUE(s.RunUntilExit(1000));
    EXPECT_EQ(s.ExitCode(), 1);
}

}  // namespace
