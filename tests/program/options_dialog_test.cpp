// Configure mode: the options dialog, the About box, their logos, and F1
// in each dialog of the program.
#include "program_test.h"

using namespace progtest;
using plat::Button;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

const char* const kSection = "Screen Saver.Tessaly";

void Click(Session& s, int id) {
    ASSERT_TRUE(s.At(id));
    s.Click(Button::Left);
}

UINT Checked(Session& s, HWND dlg) {
    UINT c = 0;
    s.Call([&] { c = IsDlgButtonChecked(dlg, ID_PROTECTED); });
    return c;
}

TEST(Options, ProtectedShowsTheMarkAndCancelKeepsWhatWasRead) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=1\nDemoPath=C:\\savers\n");
    s.Start();
    HWND dlg = s.ActiveWindow();
    EXPECT_EQ(Checked(s, dlg), 1u);
    EXPECT_TRUE(Enabled(s, dlg, ID_SET_PASSWORD));
    Click(s, ID_PROTECTED);
    EXPECT_EQ(Checked(s, dlg), 0u);
    EXPECT_FALSE(Enabled(s, dlg, ID_SET_PASSWORD));
    s.Key(VK_ESCAPE);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(SavedValue(s, kSection, "PWProtected"), "1");
    EXPECT_EQ(SavedValue(s, kSection, "DemoPath"), "C:\\savers");
}

struct ToggleCase {
    const char* name;
    std::string stored;    // PWProtected in the file ("" for none)
    int toggles;
    std::string written;   // after OK
    UINT mark;             // the check box as opened
};

class OptionsOk : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(OptionsOk, StoresTheStateShownAndBothKeys) {
    const ToggleCase& c = GetParam();
    Session s(SaverImage(), Options("/c"));
    if (!c.stored.empty()) WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=" + c.stored + "\n");
    s.Start();
    HWND dlg = s.ActiveWindow();
    EXPECT_EQ(Checked(s, dlg), c.mark);
    EXPECT_EQ(Enabled(s, dlg, ID_SET_PASSWORD), c.mark != 0);
    for (int i = 0; i < c.toggles; i++) Click(s, ID_PROTECTED);
    Click(s, IDOK);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(SavedValue(s, kSection, "PWProtected"), c.written);
    EXPECT_EQ(SavedValue(s, kSection, "DemoPath"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsOk,
                         ::testing::Values(ToggleCase{"Untouched", "", 0, "0", 0},
                                           ToggleCase{"TurnedOn", "0", 1, "1", 0},
                                           ToggleCase{"OnAndOffAgain", "0", 2, "0", 0},
                                           ToggleCase{"TurnedOff", "1", 1, "0", 1},
                                           // a stray value shows as marked; its lowest bit flips, it stays on
                                           ToggleCase{"StrayValue", "2", 1, "3", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Logos: with base units of 8 x 16 the options dialog's 72 x 36 logo has its
// corner at (109, 117), the About box's 32 x 32 logo at (130, 35).
POINT ClientOrigin(Session& s, HWND dlg) {
    POINT p{0, 0};
    s.Call([&] { ClientToScreen(dlg, &p); });
    return p;
}

uint32_t PixelAt(Session& s, POINT origin, int x, int y) { return s.Screen().at(origin.x + x, origin.y + y); }

const uint32_t kDarkGrey = 0x808080, kDarkBlue = 0x000080, kTeal = 0x008080;

TEST(Options, DrawsThePartnerLogoAtItsPlace) {
    Session s(SaverImage(), Options("/c"));
    s.Start();
    LONG units = 0;
    s.Call([&] { units = GetDialogBaseUnits(); });
    ASSERT_EQ(LOWORD(units), 8);
    ASSERT_EQ(HIWORD(units), 16);
    POINT o = ClientOrigin(s, s.ActiveWindow());
    EXPECT_EQ(PixelAt(s, o, 109, 117), kDarkGrey);    // the frame's corner
    EXPECT_EQ(PixelAt(s, o, 110, 118), kDarkBlue);
    EXPECT_EQ(PixelAt(s, o, 109 + 71, 117 + 35), kDarkGrey);
    EXPECT_NE(PixelAt(s, o, 108, 117), kDarkGrey);
    EXPECT_NE(PixelAt(s, o, 109 + 72, 117 + 35), kDarkGrey);
    EXPECT_NE(PixelAt(s, o, 109, 116), kDarkGrey);
}

TEST(Options, AMissingLogoDrawsNothing) {
    ArmAtStart(Fault::LoadBitmap, 1, 0, true);
    Session s(SaverImage(), Options("/c"));
    s.Start();
    POINT o = ClientOrigin(s, s.ActiveWindow());
    EXPECT_NE(PixelAt(s, o, 110, 118), kDarkBlue);
    EXPECT_EQ(PixelAt(s, o, 110, 118), PixelAt(s, o, 100, 118));
    s.Key(VK_ESCAPE);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 1);
}

TEST(AboutBox, ShowsTheMakerLogoAndClosesBackToTheOptions) {
    Session s(SaverImage(), Options("/c"));
    s.Start();
    HWND options = s.ActiveWindow();
    Click(s, ID_ABOUT);
    HWND about = s.ActiveWindow();
    ASSERT_NE(about, options);
    EXPECT_EQ(TextOf(s, about), "About Tessaly Screen Saver");
    POINT o = ClientOrigin(s, about);
    EXPECT_EQ(PixelAt(s, o, 131, 36), kTeal);
    EXPECT_EQ(PixelAt(s, o, 130 + 31, 35 + 31), kDarkGrey);
    EXPECT_NE(PixelAt(s, o, 130 + 32, 35 + 31), kDarkGrey);
    EXPECT_NE(PixelAt(s, o, 131, 35 + 32), kTeal);
    s.Key(VK_RETURN);
    EXPECT_EQ(s.ActiveWindow(), options);
}

// The About box's own results, run on its own before the saver starts.
struct AboutCase {
    const char* name;
    std::function<void(Session&, HWND)> act;
    INT result;
};

INT AboutResult = -100;

class AboutResults : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutResults, EndWithTheButtonsId) {
    BeforeEntry() = [](HINSTANCE instance) {
        SaverInstance = instance;
        FARPROC proc = MakeProcInstance((DLGPROC)ABOUTPROC, instance);
        AboutResult = DialogBox(instance, "about", 0, proc);
        FreeProcInstance(proc);
    };
    Session s(SaverImage(), Options("/c"));
    s.Start();
    HWND about = s.ActiveWindow();
    ASSERT_EQ(TextOf(s, about), "About Tessaly Screen Saver");
    // A button's notification other than a click leaves it open.
    HWND okButton = Item(s, about, IDOK);
    s.Call([&] { SendMessage(about, WM_COMMAND, IDOK, MAKELPARAM(okButton, BN_HILITE)); });
    ASSERT_EQ(s.ActiveWindow(), about);
    GetParam().act(s, about);
    EXPECT_EQ(AboutResult, GetParam().result);
    EXPECT_EQ(TextOf(s, s.ActiveWindow()), "Tessaly Screen Saver Options");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AboutResults,
    ::testing::Values(AboutCase{"Ok", [](Session& s, HWND) { s.Key(VK_RETURN); }, 1},
                      AboutCase{"Escape", [](Session& s, HWND) { s.Key(VK_ESCAPE); }, 2},
                      AboutCase{"Close",
                                [](Session& s, HWND about) {
                                    s.Call([&] { PostMessage(about, WM_SYSCOMMAND, SC_CLOSE, 0); });
                                    s.Settle();
                                },
                                2}),
    [](const auto& info) { return std::string(info.param.name); });

// F1 in a dialog without help is consumed there: it posts the help
// message, which nothing answers, and help never starts.
TEST(HelpHook, F1DoesNothingInTheDialogsWithoutHelp) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=1\n[ScreenSaver]\nPassword=kiC\n");
    s.Start();
    HWND options = s.ActiveWindow();
    s.Key(VK_F1);
    EXPECT_EQ(s.ActiveWindow(), options);
    Click(s, ID_ABOUT);
    HWND about = s.ActiveWindow();
    s.Key(VK_F1);
    EXPECT_EQ(s.ActiveWindow(), about);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), 0);
    s.Key(VK_RETURN);
    s.Key(VK_ESCAPE);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 1);
}

TEST(HelpHook, F1DoesNothingInThePasswordPromptAndNotice) {
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=1\n[ScreenSaver]\nPassword=kiC\n");
    s.Start();
    s.Key('A');
    HWND prompt = s.ActiveWindow();
    s.Key(VK_F1);
    EXPECT_EQ(s.ActiveWindow(), prompt);
    s.Type("x");
    s.Key(VK_RETURN);
    HWND notice = s.ActiveWindow();
    ASSERT_NE(notice, prompt);
    s.Key(VK_F1);
    EXPECT_EQ(s.ActiveWindow(), notice);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), 0);
}

// The hook itself, as the system calls it from its modal loops, with a
// hook of the test's own installed before it.
int EarlierHookCalls = 0;
LRESULT CALLBACK EarlierHook(INT, WPARAM, LPARAM) {
    EarlierHookCalls++;
    return 0;
}

TEST(HelpHook, AnswersByFilterCode) {
    BeforeEntry() = [](HINSTANCE instance) {
        SetWindowsHook(WH_MSGFILTER, MakeProcInstance((HOOKPROC)EarlierHook, instance));
    };
    Session s(SaverImage(), Options("/c"));
    s.Start();
    HWND options = s.ActiveWindow();
    HWND okButton = Item(s, options, IDOK);
    struct Call { INT code; UINT message; HWND hwnd; LRESULT result; bool passedOn; };
    std::vector<Call> calls = {
        {MSGF_MENU, WM_KEYDOWN, okButton, 0, false},        // not a dialog's loop: 0, not passed on
        {-1, WM_KEYDOWN, okButton, 0, true},                // below 0: the next hook's answer
        {MSGF_DIALOGBOX, WM_KEYUP, okButton, 0, true},      // F1's release
        {MSGF_DIALOGBOX, WM_SYSKEYDOWN, okButton, 0, true}, // Alt+F1
        {MSGF_DIALOGBOX, WM_KEYDOWN, okButton, 1, false},   // F1: posted to the dialog
        {MSGF_DIALOGBOX, WM_KEYDOWN, 0, 1, false},          // no window: nothing posted
    };
    std::vector<LRESULT> results;
    std::vector<int> passed;
    std::vector<HWND> posted;
    s.Call([&] {
        for (const Call& c : calls) {
            MSG m{};
            m.hwnd = c.hwnd;
            m.message = c.message;
            m.wParam = VK_F1;
            int before = EarlierHookCalls;
            results.push_back(HELPMESSAGEFILTERHOOKFUNCTION(c.code, 0, (LPARAM)FarAddress(&m)));
            passed.push_back(EarlierHookCalls - before);
            // Up to a marker posted last: a PeekMessage that finds nothing
            // would hand the baton back to the test.
            const UINT marker = WM_USER + 0x100;
            PostMessage(options, marker, 0, 0);
            MSG got{};
            while (PeekMessage(&got, 0, marker, HelpMessage, PM_REMOVE) && got.message != marker)
                if (got.message == HelpMessage) posted.push_back(got.hwnd);
        }
    });
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_EQ(results[i], calls[i].result) << "call " << i;
        EXPECT_EQ(passed[i], calls[i].passedOn ? 1 : 0) << "call " << i;
    }
    // One help message, to the first window up the chain that is no child.
    EXPECT_EQ(posted, std::vector<HWND>{options});
}

}  // namespace
