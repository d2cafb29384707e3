// The prompt a protected saver shows when woken, and the notice after a
// wrong password.
#include <ostream>
#include "program_test.h"

using namespace progtest;
using plat::Session;

namespace {

using progtest::operator<<;

// Compared character for character with a control's text, so the two spaces after "protected."
// matter, as do the two line breaks in the notice's text below.
const char* const kPromptText =
    "The screen saver you are using is password protected.  You must type in the screen saver password to "
    "turn off the screen saver.";
const char* const kNoticeText = "Incorrect password;\n\nCheck your screen saver password and try again.";

// An empty password leaves out the whole [ScreenSaver] section, so the saver is protected but has
// no stored password. Any other password is written in its scrambled form.
std::string ProtectedIni(const std::string& password) {
    std::string ini = "[Screen Saver.Tessaly]\nPWProtected=1\n";
    if (!password.empty()) ini += "[ScreenSaver]\nPassword=" + Scrambled(password) + "\n";
    return ini;
}

// The dialog whose static text is `text`, among the active window and its owner.
bool HasStaticText(Session& s, HWND dlg, const char* text) {
    bool found = false;
    s.Call([&] {
        // Only the direct children of dlg are visited, and the whole text has to match. The buffer
        // holds 255 characters and the ending zero; a longer text would be cut off and never
        // match.
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char buffer[256] = {};
            GetWindowText(c, buffer, sizeof buffer);
            if (std::string(buffer) == text) found = true;
        }
    });
    return found;
}

// Needs the saver to be started with no prompt up, as the key press is what wakes it. The checks
// are EXPECT and not ASSERT because gtest's ASSERT macros can't be used in a function that returns
// a value.
HWND OpenPrompt(Session& s) {
    s.Key('A');
    HWND prompt = s.ActiveWindow();
    EXPECT_NE(prompt, SaverWindow);
    EXPECT_TRUE(HasStaticText(s, prompt, kPromptText));
    return prompt;
}

// A protected saver started, woken, and answered wrong: the notice is up.
HWND OpenNotice(Session& s) {
    // "nope" differs from the stored "Secret" in more than case, so Enter brings up the notice
    // instead of ending the saver.
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    HWND prompt = OpenPrompt(s);
    s.Type("nope");
    s.Key(VK_RETURN);
    HWND notice = s.ActiveWindow();
    EXPECT_NE(notice, prompt);
    return notice;
}

struct AnswerCase {
    const char* name;
    std::string stored;     // plain; empty: no password stored
    std::string typed;
    bool accepted;
};

class PromptAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Each case goes one of two ways: an accepted answer ends the program with 0, while a refused one
// goes through the notice back to the running saver, which must then be able to ask again.
TEST_P(PromptAnswer, UnlocksOnlyForTheRightPassword) {
    const AnswerCase& c = GetParam();
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, ProtectedIni(c.stored));
    s.Start();
    OpenPrompt(s);
    // Set for as long as the prompt is up and cleared once it has ended, as checked again below.
    EXPECT_TRUE(WakeCheckActive);
    s.Type(c.typed);
    s.Key(VK_RETURN);
    if (c.accepted) {
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 0);
        return;
    }
    HWND notice = s.ActiveWindow();
    EXPECT_TRUE(HasStaticText(s, notice, kNoticeText));
    // One Enter closes both dialogs: the active window afterwards is the saver's, not the prompt.
    s.Key(VK_RETURN);    // the notice ends, and with it the prompt
    EXPECT_EQ(s.ActiveWindow(), SaverWindow);
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(WakeCheckActive);
    OpenPrompt(s);       // the next input asks again
}

// Case is ignored, but length is not: "Secrets" starts with the whole password and is still
// refused. With nothing stored only an empty answer unlocks, so "x" gets the notice.
INSTANTIATE_TEST_SUITE_P(Table, PromptAnswer,
                         ::testing::Values(AnswerCase{"Right", "Secret", "Secret", true},
                                           AnswerCase{"RightInOtherCase", "Secret", "sECRET", true},
                                           AnswerCase{"Wrong", "Secret", "Secrets", false},
                                           AnswerCase{"EmptyStoredEmptyTyped", "", "", true},
                                           AnswerCase{"EmptyStoredAnyTyped", "", "x", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    bool escape;
};

class PromptCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(PromptCancel, KeepsTheSaverRunningWithoutTheNotice) {
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    OpenPrompt(s);
    // The right password makes the test strict: if Escape or the button were taken as OK, the
    // saver would exit and the checks below would fail.
    s.Type("Secret");    // not sent: Cancel wins
    if (GetParam().escape) {
        s.Key(VK_ESCAPE);
    } else {
        ASSERT_TRUE(s.At(IDCANCEL));
        s.Click(plat::Button::Left);
    }
    EXPECT_EQ(s.ActiveWindow(), SaverWindow);
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(WakeCheckActive);
    EXPECT_FALSE(s.Exited());
}

INSTANTIATE_TEST_SUITE_P(Table, PromptCancel, ::testing::Values(CancelCase{"Escape", true}, CancelCase{"Button", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A password typed into the prompt is a secret: once it has been compared,
// right or wrong, none of it stays in the program's buffers, not even in
// its scrambled form (which is all that could be left after the check).
class TypedPassword : public ::testing::TestWithParam<const char*> {};

TEST_P(TypedPassword, LeavesNothingOfItselfBehind) {
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    OpenPrompt(s);
    s.Type(GetParam());
    s.Key(VK_RETURN);
    // Past the first byte, which was always cleared.
    EXPECT_FALSE(InStaticData(Scrambled(GetParam()).substr(1)));
}

INSTANTIATE_TEST_SUITE_P(Table, TypedPassword, ::testing::Values("Mistaken1234", "Secret"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Prompt, HoldsOnWhileItWaits) {
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    HWND prompt = OpenPrompt(s);

    // Its caption is empty, it shows the exclamation icon, the edit takes 20.
    EXPECT_EQ(TextOf(s, prompt), "");
    HICON icon = 0, exclamation = 0;
    UINT closeState = 0;
    s.Call([&] {
        icon = (HICON)SendDlgItemMessage(prompt, ID_PROMPT_ICON, STM_GETICON, 0, 0);
        exclamation = LoadIcon(0, IDI_EXCLAMATION);
        // With FALSE, GetSystemMenu returns the prompt's own menu for reading; TRUE would reset it
        // to the default one and lose the greyed Close.
        closeState = GetMenuState(GetSystemMenu(prompt, FALSE), SC_CLOSE, MF_BYCOMMAND);
    });
    EXPECT_EQ(icon, exclamation);
    EXPECT_TRUE(closeState & MF_GRAYED);
    // 25 characters are typed and the last five are dropped, which fits the 20 that are read back
    // from a stored password.
    s.Type(std::string(25, 'z'));
    EXPECT_EQ(ItemText(s, prompt, ID_PASSWORD_EDIT), std::string(20, 'z'));

    // Alt+F4, the task list, hot keys and window switching do nothing.
    s.Key(VK_F4, plat::AltMod);
    // Sent straight to the prompt, these reach its handling of system commands even though Close
    // is greyed in the menu.
    for (UINT command : {SC_CLOSE, SC_TASKLIST, SC_HOTKEY, SC_NEXTWINDOW, SC_PREVWINDOW})
        s.Call([&] { SendMessage(prompt, WM_SYSCOMMAND, command, 0); });
    s.Deactivate();
    s.Activate();
    EXPECT_EQ(s.ActiveWindow(), prompt);

    // A wake event reaching the saver window now opens no second prompt.
    LRESULT again = -1;
    // The message goes directly to the saver window, past the prompt that has the activation. The
    // result starts at -1, so the 0 checked below must come from the window's answer.
    s.Call([&] { again = SendMessage(SaverWindow, WM_KEYDOWN, 'B', 0); });
    EXPECT_EQ(again, 0);
    EXPECT_EQ(s.ActiveWindow(), prompt);

    // Replaces the twenty z's. The lower-case form is accepted for the stored "Secret", which
    // shows the prompt still works after all of the above.
    s.Call([&] { SetDlgItemText(prompt, ID_PASSWORD_EDIT, "secret"); });
    s.Key(VK_RETURN);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

// The keys that switch away from or close a window on the desktop.
struct SystemKeyCase {
    const char* name;
    int vk;
    unsigned mods;
    bool endsNotice;    // the notice takes Close as its OK
};

class SystemKey : public ::testing::TestWithParam<SystemKeyCase> {};

// The password is typed before the system key, so the final Enter ends the saver only if the same
// prompt is still up with its text intact.
TEST_P(SystemKey, LeavesThePromptWaiting) {
    const SystemKeyCase& c = GetParam();
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    HWND prompt = OpenPrompt(s);
    s.Type("Secret");
    s.Key(c.vk, c.mods);
    EXPECT_EQ(s.ActiveWindow(), prompt);
    EXPECT_TRUE(Visible(s, prompt));
    EXPECT_EQ(ItemText(s, prompt, ID_PASSWORD_EDIT), "Secret");
    s.Key(VK_RETURN);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

TEST_P(SystemKey, LeavesTheNoticeUpUnlessItCloses) {
    const SystemKeyCase& c = GetParam();
    Session s(SaverImage(), Options("/s"));
    HWND notice = OpenNotice(s);
    s.Key(c.vk, c.mods);
    // A closed notice takes the prompt with it, so the activation goes to the saver window, which
    // stays visible and running.
    if (c.endsNotice) {
        EXPECT_EQ(s.ActiveWindow(), SaverWindow);
    } else {
        EXPECT_EQ(s.ActiveWindow(), notice);
        EXPECT_TRUE(Visible(s, notice));
        EXPECT_TRUE(NoticeOpen);
    }
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(s.Exited());
}

INSTANTIATE_TEST_SUITE_P(Table, SystemKey,
                         ::testing::Values(SystemKeyCase{"CtrlEscape", VK_ESCAPE, plat::CtrlMod, false},
                                           SystemKeyCase{"AltTab", VK_TAB, plat::AltMod, false},
                                           SystemKeyCase{"AltShiftTab", VK_TAB, plat::AltMod | plat::ShiftMod, false},
                                           SystemKeyCase{"AltEscape", VK_ESCAPE, plat::AltMod, false},
                                           SystemKeyCase{"AltF4", VK_F4, plat::AltMod, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prompt, TheNoticeShowsTheHandAndAnEmptyCaption) {
    Session s(SaverImage(), Options("/s"));
    HWND notice = OpenNotice(s);
    HWND prompt = 0;
    // The notice is owned by the prompt; that window is needed below as the origin for the
    // notice's place.
    s.Call([&] { prompt = GetWindow(notice, GW_OWNER); });
    ASSERT_NE(prompt, HWND(0));
    EXPECT_EQ(TextOf(s, notice), "");
    HICON icon = 0, hand = 0;
    s.Call([&] {
        icon = (HICON)SendDlgItemMessage(notice, ID_NOTICE_ICON, STM_GETICON, 0, 0);
        hand = LoadIcon(0, IDI_HAND);
    });
    EXPECT_EQ(icon, hand);
    // At its template place (8, 16) from the prompt's client area: not moved.
    RECT place = {8, 16, 0, 0};
    POINT origin{0, 0}, client{0, 0};
    s.Call([&] {
        // Turns dialog units into pixels by the notice's own font: x times the base width / 4, y
        // times the base height / 8. With base units of 8 x 16, (8, 16) becomes (16, 32).
        MapDialogRect(notice, &place);
        ClientToScreen(prompt, &origin);
        ClientToScreen(notice, &client);
    });
    EXPECT_EQ(client.x, origin.x + place.left);
    EXPECT_EQ(client.y, origin.y + place.top);
    // While the notice is up the prompt lets go of the activation.
    EXPECT_TRUE(NoticeOpen);
    s.Key(VK_ESCAPE);
    EXPECT_FALSE(NoticeOpen);
    // Still set after both dialogs are gone, unlike NoticeOpen.
    EXPECT_TRUE(NoticeEnding);
    EXPECT_EQ(s.ActiveWindow(), SaverWindow);
}

struct ScreenCase {
    int width, height;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class PromptPlace : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(PromptPlace, IsCentredOnTheScreen) {
    Session s(SaverImage(), Options("/s", GetParam().width, GetParam().height));
    WriteIni(s, ProtectedIni("Secret"));
    s.Start();
    HWND prompt = OpenPrompt(s);
    RECT r{};
    s.Call([&] { GetWindowRect(prompt, &r); });
    int w = r.right - r.left, h = r.bottom - r.top;
    // Both halves are rounded down separately, which is not the same as halving the difference:
    // for a 640 screen and a window 301 wide this gives 320 - 150 = 170, while (640 - 301) / 2
    // would give 169.
    EXPECT_EQ(r.left, GetParam().width / 2 - w / 2);
    EXPECT_EQ(r.top, GetParam().height / 2 - h / 2);
}

// The 321 x 241 screen has odd sides, so the rounding of the screen's half is covered too.
INSTANTIATE_TEST_SUITE_P(Table, PromptPlace, ::testing::Values(ScreenCase{640, 480}, ScreenCase{1024, 768},
                                                               ScreenCase{321, 241}),
                         [](const auto& info) {
                             // The cases have no name field, so the size serves as one, such as
                             // "640x480". Test names must be unique and made of letters, digits
                             // and underscores.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
