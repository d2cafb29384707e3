// The saver window's wake-up rules: which input ends the saver, the first
// recorded mouse position, the cursor nudge, the refused wake, and the
// commands the window swallows.
#include "program_test.h"

using namespace progtest;
using plat::Button;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

POINT CursorOf(Session& s) {
    POINT p{};
    s.Call([&] { GetCursorPos(&p); });
    return p;
}

// The saver is closing: the wake check succeeded and WM_CLOSE was handled.
bool Woken(Session& s) { return WakeCheckActive && !Visible(s, SaverWindow); }

const int kBase = 200;    // where the first move goes

struct MoveCase {
    const char* name;
    std::vector<POINT> moves;    // relative to kBase, the first one records the origin
    bool wakes;
};

class MouseMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MouseMoves, WakeOnlyBeyondThreePixelsFromTheFirstPosition) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    for (const POINT& p : GetParam().moves) s.Move(kBase + p.x, kBase + p.y);
    EXPECT_TRUE(MouseOriginSet);
    EXPECT_EQ(MouseOrigin.x, kBase);
    EXPECT_EQ(MouseOrigin.y, kBase);
    EXPECT_EQ(Woken(s), GetParam().wakes);
    if (GetParam().wakes) {
        ASSERT_TRUE(s.RunUntilExit());
        EXPECT_EQ(s.ExitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MouseMoves,
    ::testing::Values(MoveCase{"FirstMoveOnly", {{0, 0}}, false},
                      MoveCase{"ThreeAcross", {{0, 0}, {3, 0}}, false},
                      MoveCase{"TwoAndOne", {{0, 0}, {2, 1}}, false},
                      MoveCase{"ThreeUpLeft", {{0, 0}, {-3, 0}, {0, -3}}, false},
                      MoveCase{"TwoAndTwo", {{0, 0}, {2, 2}}, true},
                      MoveCase{"FourUp", {{0, 0}, {0, -4}}, true},
                      MoveCase{"SmallStepsAddUp", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}, true},
                      MoveCase{"ComesBack", {{0, 0}, {3, 0}, {0, 0}, {-3, 0}, {0, 3}, {1, 1}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Input sent to the saver window: key and button presses wake it, releases,
// characters and double-clicks don't.
struct MessageCase {
    const char* name;
    UINT message;
    bool wakes;
};

class WakeMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WakeMessages, WakeOnPressesOnly) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    s.Call([&] { PostMessage(SaverWindow, GetParam().message, 0, 0); });
    s.Settle();
    EXPECT_EQ(Woken(s), GetParam().wakes);
}

INSTANTIATE_TEST_SUITE_P(Table, WakeMessages,
                         ::testing::Values(MessageCase{"KeyDown", WM_KEYDOWN, true},
                                           MessageCase{"SysKeyDown", WM_SYSKEYDOWN, true},
                                           MessageCase{"LeftDown", WM_LBUTTONDOWN, true},
                                           MessageCase{"RightDown", WM_RBUTTONDOWN, true},
                                           MessageCase{"MiddleDown", WM_MBUTTONDOWN, true},
                                           MessageCase{"KeyUp", WM_KEYUP, false},
                                           MessageCase{"SysKeyUp", WM_SYSKEYUP, false},
                                           MessageCase{"Char", WM_CHAR, false},
                                           MessageCase{"LeftUp", WM_LBUTTONUP, false},
                                           MessageCase{"RightUp", WM_RBUTTONUP, false},
                                           MessageCase{"MiddleUp", WM_MBUTTONUP, false},
                                           MessageCase{"LeftDouble", WM_LBUTTONDBLCLK, false},
                                           MessageCase{"RightDouble", WM_RBUTTONDBLCLK, false},
                                           MessageCase{"MiddleDouble", WM_MBUTTONDBLCLK, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through real input, as the user gives it.
struct InputCase {
    const char* name;
    std::function<void(Session&)> act;
};

class WakeInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(WakeInput, EndsTheSaverWithZero) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    GetParam().act(s);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WakeInput,
    ::testing::Values(InputCase{"Key", [](Session& s) { s.Key('Q'); }},
                      InputCase{"AltKey", [](Session& s) { s.Key('Q', plat::AltMod); }},
                      InputCase{"LeftButton", [](Session& s) { s.Click(Button::Left); }},
                      InputCase{"RightButton", [](Session& s) { s.Click(Button::Right); }},
                      InputCase{"MiddleButton", [](Session& s) { s.Click(Button::Middle); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WakeRules, DeactivationRecordsTheOriginFirstAndWakesOnceTheCursorMovedAway) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    POINT start = CursorOf(s);
    s.Call([&] { SendMessage(SaverWindow, WM_ACTIVATEAPP, 0, 0); });
    EXPECT_TRUE(MouseOriginSet);
    EXPECT_EQ(MouseOrigin.x, start.x);
    EXPECT_EQ(MouseOrigin.y, start.y);
    EXPECT_FALSE(WakeCheckActive);
    // Being activated is no movement at all.
    s.Call([&] { SendMessage(SaverWindow, WM_ACTIVATE, WA_ACTIVE, 0); });
    EXPECT_FALSE(WakeCheckActive);

    s.Call([&] { SetCursorPos(start.x + 2, start.y + 2); });
    s.Call([&] { SendMessage(SaverWindow, WM_ACTIVATE, WA_INACTIVE, 0); });
    EXPECT_TRUE(WakeCheckActive);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

TEST(WakeRules, AfterASuccessfulCheckEveryWakeEventReturnsZero) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    LRESULT second = -1;
    s.Call([&] {
        SendMessage(SaverWindow, WM_KEYDOWN, 'A', 0);
        second = SendMessage(SaverWindow, WM_KEYDOWN, 'B', 0);
    });
    EXPECT_TRUE(WakeCheckActive);
    EXPECT_EQ(second, 0);
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

// A protected saver whose prompt can't be made never wakes: the check
// fails, the window keeps the focus, and only a failed mouse move starts a
// new origin.
struct RefusedCase {
    const char* name;
    Fault fault;
    int atUse;
    bool every;
};

class RefusedWake : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedWake, KeepsTheSaverRunning) {
    ArmAtStart(GetParam().fault, GetParam().atUse, 0, GetParam().every);
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=1\n[ScreenSaver]\nPassword=kiC\n");
    s.Start();
    s.Move(kBase, kBase);
    s.Key('A');
    EXPECT_FALSE(WakeCheckActive);
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_EQ(s.FocusWindow(), SaverWindow);
    EXPECT_TRUE(MouseOriginSet);    // a key keeps the origin

    if (!GetParam().every) return;  // the next check would make its prompt
    s.Move(kBase + 5, kBase);
    EXPECT_FALSE(MouseOriginSet);   // a move starts over
    EXPECT_TRUE(Visible(s, SaverWindow));
    s.Move(kBase + 20, kBase);      // the new origin: no check
    EXPECT_TRUE(MouseOriginSet);
    EXPECT_EQ(MouseOrigin.x, kBase + 20);
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(s.Exited());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedWake,
                         ::testing::Values(RefusedCase{"PromptCannotBeCreated", Fault::DialogBox, 1, true},
                                           // the hook's instance is the first
                                           RefusedCase{"NoPromptInstance", Fault::MakeProcInstance, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NudgeCase {
    const char* name;
    bool corner;
};

class CursorNudge : public ::testing::TestWithParam<NudgeCase> {};

TEST_P(CursorNudge, MovesTheCursorBeforeTheWakeCheck) {
    ArmAtStart(Fault::DialogBox, 1, 0, true);    // the check fails: the saver stays
    Session s(SaverImage(), Options("/s"));
    WriteIni(s, "[Screen Saver.Tessaly]\nPWProtected=1\n");
    s.Start();
    POINT at = GetParam().corner ? POINT{639, 479} : POINT{100, 100};
    s.Move(at.x, at.y);
    s.Press(Button::Left);
    POINT after = CursorOf(s);
    if (GetParam().corner) {
        EXPECT_EQ(after.x, at.x - 1);    // stopped by the corner: up and to the left
        EXPECT_EQ(after.y, at.y - 1);
    } else {
        EXPECT_EQ(after.x, at.x + 1);
        EXPECT_EQ(after.y, at.y - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CursorNudge,
                         ::testing::Values(NudgeCase{"Middle", false}, NudgeCase{"BottomRightCorner", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exactly SC_SCREENSAVE and SC_CLOSE are swallowed.
struct SysCommandCase {
    const char* name;
    WPARAM command;
};

class SwallowedCommand : public ::testing::TestWithParam<SysCommandCase> {};

TEST_P(SwallowedCommand, LeavesTheSaverRunning) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    LRESULT result = -1;
    s.Call([&] { result = SendMessage(SaverWindow, WM_SYSCOMMAND, GetParam().command, 0); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(WakeCheckActive);
    EXPECT_FALSE(s.Exited());
}

INSTANTIATE_TEST_SUITE_P(Table, SwallowedCommand,
                         ::testing::Values(SysCommandCase{"ScreenSave", SC_SCREENSAVE},
                                           SysCommandCase{"Close", SC_CLOSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison is on the whole wParam: a Close with other low bits goes to
// the default handling, which closes the window (hidden, not destroyed).
TEST(WakeRules, ASystemCommandWithOtherLowBitsGoesToTheDefault) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    bool exists = false;
    s.Call([&] {
        SendMessage(SaverWindow, WM_SYSCOMMAND, SC_CLOSE | 0x3, 0);
        exists = IsWindow(SaverWindow) != 0;
    });
    EXPECT_TRUE(exists);
    EXPECT_FALSE(Visible(s, SaverWindow));
}

TEST(WakeRules, RefusesDeactivationUnlessAWakeCheckRuns) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    LRESULT idle = -1, activating = -1, checking = -1;
    s.Call([&] {
        idle = SendMessage(SaverWindow, WM_NCACTIVATE, FALSE, 0);
        activating = SendMessage(SaverWindow, WM_NCACTIVATE, TRUE, 0);
        WakeCheckActive = TRUE;
        checking = SendMessage(SaverWindow, WM_NCACTIVATE, FALSE, 0);
        WakeCheckActive = FALSE;
    });
    EXPECT_EQ(idle, 0);
    EXPECT_NE(activating, 0);
    EXPECT_NE(checking, 0);
}

// WM_CLOSE only hides the window and gives the cursor back; the end
// command destroys it, and the saver ends with 0.
TEST(WakeRules, CloseHidesAndTheEndCommandDestroysAndEndsWithZero) {
    Session s(SaverImage(), Options("/s"));
    s.Start();
    HWND saver = SaverWindow;
    LRESULT closed = -1;
    bool exists = false, visible = true;
    INT cursorCount = -1;
    s.Call([&] {
        closed = SendMessage(saver, WM_CLOSE, 0, 0);
        exists = IsWindow(saver) != 0;
        visible = IsWindowVisible(saver) != 0;
        cursorCount = (INT)(ShowCursor(FALSE) + 1);
        ShowCursor(TRUE);
    });
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(visible);
    EXPECT_EQ(cursorCount, 0);    // hidden at creation, shown again
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

}  // namespace
