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
BOOL g_helpResults[4];
}

TEST_F(DialogTest, HelpOpensReusesQuitsAndFails) {
    Scenario().main = [](HINSTANCE instance) {
        HWND owner = MakeOwner(instance);
        g_helpResults[0] = WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    };
    Start();
    EXPECT_EQ(g_helpResults[0], TRUE);
    std::string dump = S().WindowsJson();
    EXPECT_TRUE(Contains(dump, "\"Help - control.hlp\"")) << dump;
    EXPECT_TRUE(Contains(dump, "Topic: 9000")) << dump;
    EXPECT_TRUE(Contains(dump, "Not found in the Windows directory")) << dump;

    // With the file present, a second request reuses the window and says so.
    std::ofstream(S().WindowsDir() + "/control.hlp") << "help";
    S().Call([] { g_helpResults[1] = WinHelp(0, "control.hlp", HELP_CONTEXT, 42); });
    dump = S().WindowsJson();
    EXPECT_EQ(g_helpResults[1], TRUE);
    size_t first = dump.find("\"Help - control.hlp\"");
    EXPECT_EQ(dump.find("\"Help - control.hlp\"", first + 1), std::string::npos) << "one help window";
    EXPECT_TRUE(Contains(dump, "Topic: 42"));
    EXPECT_TRUE(Contains(dump, "Found in the Windows directory"));

    S().Call([] { g_helpResults[2] = WinHelp(0, "control.hlp", HELP_QUIT, 0); });
    EXPECT_EQ(g_helpResults[2], TRUE);
    EXPECT_FALSE(Contains(S().WindowsJson(), "Help - control.hlp"));

    S().Call([] {
        plat::kernel::ArmFault(plat::kernel::Fault::WinHelp, plat::kernel::FaultPlan{});
        g_helpResults[3] = WinHelp(0, "control.hlp", HELP_CONTEXT, 9000);
    });
    EXPECT_EQ(g_helpResults[3], FALSE);
    EXPECT_FALSE(Contains(S().WindowsJson(), "Help - control.hlp"));
}

TEST_F(DialogTest, HelpLooksOnlyInTheWindowsDirectory) {
    static BOOL result = FALSE;
    Scenario().main = [](HINSTANCE instance) {
        MakeOwner(instance);
        result = WinHelp(0, "..\\..\\elsewhere\\CONTROL.HLP", HELP_CONTEXT, 1);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    };
    Start();
    EXPECT_EQ(result, TRUE);
    std::string dump = S().WindowsJson();
    EXPECT_TRUE(Contains(dump, "\"Help - CONTROL.HLP\"")) << "the path is dropped: " << dump;
}

namespace {

// The shown pop-up menu, or 0.
HWND ShownMenu(plat::Session& s) {
    HWND found = 0;
    s.Call([&] {
        HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
        char name[16] = {};
        GetClassName(top, name, sizeof name);
        if (std::string(name) == "#32768" && IsWindowVisible(top)) found = top;
    });
    return found;
}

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
    EXPECT_NE(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended());
    S().Key(VK_ESCAPE);
    EXPECT_EQ(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended()) << "Escape closes the menu, not the dialog";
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
    grey = true;
    Scenario().onInit = [](HWND d) {
        if (grey) EnableMenuItem(GetSystemMenu(d, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    };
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
    EXPECT_EQ(ShownMenu(S()), 0);
    EXPECT_FALSE(Ended()) << "a greyed Close keeps the dialog";
    S().Key(VK_ESCAPE);   // ends the first dialog with Cancel
    box = SystemBoxCentre(S());
    S().Move(box.x, box.y);
    S().DoubleClick(plat::Button::Left);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
}
