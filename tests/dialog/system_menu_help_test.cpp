// The system menu (a greyed Close is not carried out) and the help window.
#include <fstream>

#include "dialog_fixture.h"
#include "platform/src/kernel/environment.h"
#include "platform/src/kernel/reset.h"
#include "platform/src/user/system_menu.h"

using namespace dlgtest;

TEST_F(DialogTest, GreyedCloseIsIgnoredUntilTheStandardMenuIsBack) {
    static BOOL previous = 99;
    static HMENU copy = 0;
    Scenario().onInit = [](HWND d) {
        copy = GetSystemMenu(d, FALSE);
        previous = EnableMenuItem(copy, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    };
    Start();
    EXPECT_NE(copy, 0);
    EXPECT_EQ(previous, MF_ENABLED);
    S().Call([] {
        EXPECT_EQ(GetSystemMenu(Scenario().dialog, FALSE), copy) << "one private copy per window";
        EXPECT_EQ(GetMenuState(copy, SC_CLOSE, MF_BYCOMMAND), UINT(MF_DISABLED | MF_GRAYED));
        EXPECT_EQ(GetMenuItemCount(copy), 2) << "a dialog's menu: Move and Close";
        EXPECT_EQ(EnableMenuItem(copy, 0xABC0, MF_BYCOMMAND), -1);
        EXPECT_FALSE(plat::user::SysCommandEnabled(Scenario().dialog, SC_CLOSE));
    });
    S().Key(VK_F4, plat::AltMod);
    S().Call([] { SendMessage(Scenario().dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(CommandsFrom(IDCANCEL).empty());

    S().Call([] { EXPECT_EQ(GetSystemMenu(Scenario().dialog, TRUE), 0); });
    S().Key(VK_F4, plat::AltMod);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL) << "Close in a dialog is its Cancel";
}

TEST(SystemMenu, StandardItemsOfAnOrdinaryWindow) {
    plat::kernel::ResetSystem();
    static HMENU menu = 0;
    static INT count = 0;
    static UINT sizeState = 0, closeState = 0;
    static plat::ModuleImage image{"MENUTEST", "", [](HINSTANCE instance, HINSTANCE, LPSTR, INT) -> INT {
        HWND w = MakeOwner(instance);
        menu = GetSystemMenu(w, FALSE);
        count = GetMenuItemCount(menu);
        sizeState = GetMenuState(menu, SC_SIZE, MF_BYCOMMAND);
        closeState = GetMenuState(menu, 6, MF_BYPOSITION);
        return 0;
    }, "", nullptr, 0, nullptr, 0};
    plat::Session s(image, plat::SessionOptions{});
    s.Start();
    s.RunUntilExit();
    EXPECT_NE(menu, 0);
    EXPECT_EQ(count, 9);   // Restore, Move, Size, Minimize, Maximize, -, Close, -, Switch To...
    EXPECT_EQ(sizeState, UINT(MF_GRAYED)) << "no sizing frame";
    EXPECT_EQ(closeState, UINT(MF_ENABLED));
}

namespace {

BOOL g_helpResult = FALSE;

// A help file of two topics, the second long enough to scroll.
std::string TwoTopics() {
    std::string text = "@tessaly-help 1\n# a comment\n@topic 1 Contents\nThe first topic.\n\n"
                       "@topic 9000 Passwords \xC3\xA0 la carte\n";
    for (int i = 0; i < 40; ++i) text += "A paragraph of the long topic, number " + std::to_string(i) + ".\n\n";
    return text + "@end\n";
}

// A program that asks for help once, then waits.
void AskForHelp(const char* file, UINT command, DWORD data) {
    static std::string name;
    static UINT cmd;
    static DWORD topic;
    name = file;
    cmd = command;
    topic = data;
    Scenario().main = [](HINSTANCE instance) {
        HWND owner = MakeOwner(instance);
        g_helpResult = WinHelp(owner, name.c_str(), cmd, topic);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    };
}

HWND HelpWindow(plat::Session& s) {
    HWND found = 0;
    s.Call([&] {
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && !found; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassName(w, name, sizeof name);
            if (std::string(name) == "TessalyHelp") found = w;
        }
    });
    return found;
}

}  // namespace

// The session, with control.hlp in its Windows directory.
class HelpTest : public DialogTest {
protected:
    void StartWithHelpFile(const std::string& text) {
        session_ = std::make_unique<plat::Session>(TestImage(), plat::SessionOptions{});
        std::ofstream(S().WindowsDir() + "/control.hlp") << text;
        session_->Start();
    }
};

// The topic asked for, by number, in a window of its own titled with the
// topic's title (in the system's character set); a second request reuses
// the window; the quit request closes it; a failure of the engine shows none.
TEST_F(HelpTest, HelpShowsTheTopicReusesItsWindowQuitsAndFails) {
    AskForHelp("control.hlp", HELP_CONTEXT, 9000);
    StartWithHelpFile(TwoTopics());
    EXPECT_EQ(g_helpResult, TRUE);
    std::string dump = S().WindowsJson();
    EXPECT_TRUE(Contains(dump, "\"Help - Passwords \xC3\xA0 la carte\"")) << dump;
    EXPECT_NE(HelpWindow(S()), 0);
    EXPECT_NE(S().ActiveWindow(), HelpWindow(S())) << "shown without taking the activation";

    // Another topic in the same window; a number the file lacks shows its first topic.
    S().Call([] { g_helpResult = WinHelp(0, "control.hlp", HELP_CONTEXT, 1); });
    dump = S().WindowsJson();
    EXPECT_EQ(g_helpResult, TRUE);
    EXPECT_TRUE(Contains(dump, "\"Help - Contents\"")) << dump;
    EXPECT_FALSE(Contains(dump, "la carte"));
    S().Call([] { g_helpResult = WinHelp(0, "control.hlp", HELP_CONTEXT, 4242); });
    EXPECT_TRUE(Contains(S().WindowsJson(), "\"Help - Contents\""));

    S().Call([] { g_helpResult = WinHelp(0, "control.hlp", HELP_QUIT, 0); });
    EXPECT_EQ(g_helpResult, TRUE);
    EXPECT_EQ(HelpWindow(S()), 0);

    S().Call([] {
        plat::kernel::ArmFault(plat::kernel::Fault::WinHelp, plat::kernel::FaultPlan{});
        g_helpResult = WinHelp(0, "control.hlp", HELP_CONTEXT, 9000);
    });
    EXPECT_EQ(g_helpResult, FALSE);
    EXPECT_EQ(HelpWindow(S()), 0);
}

// Once the help window is active, the page keys scroll its text, End goes
// to its end and Home back, and Escape closes it.
TEST_F(HelpTest, HelpScrollsAndClosesOnEscape) {
    AskForHelp("control.hlp", HELP_CONTEXT, 9000);
    StartWithHelpFile(TwoTopics());
    HWND help = HelpWindow(S());
    ASSERT_NE(help, 0);
    RECT r{};
    S().Call([&] { GetWindowRect(help, &r); });
    S().Move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    S().Click(plat::Button::Left);
    ASSERT_EQ(S().ActiveWindow(), help) << "a click makes it the active window";
    const std::vector<uint32_t> top = S().Screen().pixels;
    S().Key(VK_NEXT);
    const std::vector<uint32_t> paged = S().Screen().pixels;
    EXPECT_TRUE(paged != top) << "Page Down shows another part";
    S().Key(VK_END);
    const std::vector<uint32_t> end = S().Screen().pixels;
    S().Key(VK_NEXT);
    EXPECT_TRUE(S().Screen().pixels == end) << "nothing past the end";
    S().Key(VK_HOME);
    EXPECT_TRUE(S().Screen().pixels == top) << "Home goes back to the top";
    S().Key(VK_ESCAPE);
    EXPECT_EQ(HelpWindow(S()), 0);
}

// A file missing from both folders, or damaged in any way, fails the request.
TEST_F(HelpTest, HelpFailsForAMissingOrDamagedFile) {
    const std::string good = "@tessaly-help 1\n@topic 9000 Title\nText.\n@end\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"missing", ""},
        {"empty", "\n"},
        {"another first line", "@tessaly-help 2\n@topic 9000 Title\n@end\n"},
        {"cut short", good.substr(0, good.size() - 5)},
        {"cut in its first line", "@tessaly-he"},
        {"no topic", "@tessaly-help 1\n@end\n"},
        {"text before the first topic", "@tessaly-help 1\nStray text.\n@topic 9000 Title\n@end\n"},
        {"a topic without a title", "@tessaly-help 1\n@topic 9000\n@end\n"},
        {"a topic without a number", "@tessaly-help 1\n@topic Title\n@end\n"},
        {"a number too large", "@tessaly-help 1\n@topic 99999999999 Title\n@end\n"},
        {"a topic given twice", "@tessaly-help 1\n@topic 1 A\n@topic 1 B\n@end\n"},
        {"an unknown command", "@tessaly-help 1\n@topic 9000 Title\n@image x.bmp\n@end\n"},
        {"text after the end", good + "More.\n"},
        {"not UTF-8", "@tessaly-help 1\n@topic 9000 Ti\xFFtle\n@end\n"},
        {"a control character", std::string("@tessaly-help 1\n@topic 9000 Title\nA\0B\n@end\n", 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::kernel::ResetSystem();
        Scenario() = ScenarioState{};
        AskForHelp("control.hlp", HELP_CONTEXT, 9000);
        plat::Session s(TestImage(), plat::SessionOptions{});
        if (std::string(c.what) != "missing") std::ofstream(s.WindowsDir() + "/control.hlp") << c.text;
        s.Start();
        EXPECT_EQ(g_helpResult, FALSE);
        EXPECT_EQ(HelpWindow(s), 0);
    }
    // The good file itself opens (and comments and blank lines after the end are allowed).
    plat::kernel::ResetSystem();
    Scenario() = ScenarioState{};
    AskForHelp("control.hlp", HELP_CONTEXT, 9000);
    plat::Session s(TestImage(), plat::SessionOptions{});
    std::ofstream(s.WindowsDir() + "/control.hlp") << good << "\n# after the end\n";
    s.Start();
    EXPECT_EQ(g_helpResult, TRUE);
    EXPECT_NE(HelpWindow(s), 0);
}

// Only the file's name counts, in any letter case: a path in the request
// does not lead out of the Windows directory.
TEST_F(HelpTest, HelpLooksOnlyAtTheFilesName) {
    AskForHelp("..\\..\\elsewhere\\CONTROL.HLP", HELP_CONTEXT, 9000);
    StartWithHelpFile("@tessaly-help 1\n@topic 9000 Found\n@end\n");
    EXPECT_EQ(g_helpResult, TRUE);
    EXPECT_TRUE(Contains(S().WindowsJson(), "\"Help - Found\""));
}

namespace {

// The shown pop-up menu, or 0.
HWND ShownMenu(plat::Session& s) {
    HWND found = 0;
    s.Call([&] {
        // The desktop's first child is the topmost window, and only that one is looked at. An open
        // menu is expected there, under the class name Windows gives its menus, #32768.
        HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
        char name[16] = {};
        GetClassName(top, name, sizeof name);
        if (std::string(name) == "#32768" && IsWindowVisible(top)) found = top;
    });
    return found;
}

// A point 10 pixels in from the dialog's top left corner, in screen coordinates, which falls on
// the system-menu box. It is worked out from the current dialog at each call.
POINT SystemBoxCentre(plat::Session& s) {
    RECT r{};
    s.Call([&] { GetWindowRect(Scenario().dialog, &r); });
    return POINT{INT(r.left + 10), INT(r.top + 10)};
}

}  // namespace

// The system-menu box opens the menu; a greyed item cannot be chosen, an
// enabled one is carried out, and the screen under the menu comes back.
TEST_F(DialogTest, SystemMenuOpensFromTheBoxAndFromAltSpace) {
    Scenario().onInit = [](HWND d) {
        EnableMenuItem(GetSystemMenu(d, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    };
    Scenario().main = [](HINSTANCE instance) { return RunTestDialog(instance, MakeOwner(instance)); };
    Start();
    // A copy of the whole screen before the menu opens, to compare with the screen after it has
    // closed.
    std::vector<uint32_t> before = S().Screen().pixels;
    POINT box = SystemBoxCentre(S());
    S().Move(box.x, box.y);
    S().Click(plat::Button::Left);
    HWND menu = ShownMenu(S());
    ASSERT_NE(menu, 0) << "a click on the box opens the system menu";
    RECT m{};
    S().Call([&] { GetWindowRect(menu, &m); });
    EXPECT_GT(m.top, box.y) << "under the box";
    EXPECT_EQ(S().ActiveWindow(), Scenario().dialog) << "the menu takes no activation";
    // The second item is the greyed Close: a click on it does nothing.
    int itemHeight = (m.bottom - m.top - 2) / 2;
    S().Move(m.left + 10, m.top + 1 + itemHeight + itemHeight / 2);
    S().Click(plat::Button::Left);
    // The click on the greyed item must not close the menu either; it takes the Escape below to do
    // that.
    EXPECT_NE(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended());
    S().Key(VK_ESCAPE);
    EXPECT_EQ(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended()) << "Escape closes the menu, not the dialog";
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two screens of pixels.
    EXPECT_TRUE(S().Screen().pixels == before) << "the screen under the menu is back";

    // Alt+Space, then the Close mnemonic once Close is enabled again.
    S().Call([] { GetSystemMenu(Scenario().dialog, TRUE); });
    S().Key(VK_SPACE, plat::AltMod);
    ASSERT_NE(ShownMenu(S()), 0) << "Alt+Space opens the system menu";
    S().Key('C');
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
}

TEST_F(DialogTest, DoubleClickOnTheSystemBoxClosesUnlessCloseIsGreyed) {
    static bool grey = true;
    // The initialiser of a static runs once only, and the program below leaves grey false, so a
    // repeated run has to set it again.
    grey = true;
    Scenario().onInit = [](HWND d) {
        if (grey) EnableMenuItem(GetSystemMenu(d, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    };
    // Two dialogs run one after the other under the same owner. The flag is cleared between them,
    // so onInit greys Close in the first and leaves it enabled in the second.
    Scenario().main = [](HINSTANCE instance) {
        HWND owner = MakeOwner(instance);
        RunTestDialog(instance, owner);
        grey = false;
        return RunTestDialog(instance, owner);
    };
    Start();
    POINT box = SystemBoxCentre(S());
    S().Move(box.x, box.y);
    S().DoubleClick(plat::Button::Left);
    // A double click begins with a single one, which could open the menu; none may be left
    // showing.
    EXPECT_EQ(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended()) << "a greyed Close keeps the dialog";
    S().Key(VK_ESCAPE);   // ends the first dialog with Cancel
    // The first dialog is gone and the second is a new window, so the point is worked out afresh.
    box = SystemBoxCentre(S());
    S().Move(box.x, box.y);
    S().DoubleClick(plat::Button::Left);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
}
