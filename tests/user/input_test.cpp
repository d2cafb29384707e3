// Input: the cursor, mouse buttons and double-clicks, keys and system keys,
// characters, activation by click and its refusal, disabled windows.
#include <ostream>
#include "probe.h"

using namespace probe;
using plat::Button;
using plat::Session;

namespace {

// Call this from the program's main, because MakeWindow passes P().instance and needs the class,
// and ProbeMain sets up both just before it runs main. The popup covers the 640 by 480 screen from
// its origin, so client coordinates in lParam equal the screen coordinates given to the session.
HWND FullScreen(const char* cls = kClass) { return MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480, 0, cls); }

// One position asked for in x and y, and the position the cursor must then report in ex and ey.
struct ClampCase {
    const char* name;
    int x, y;
    int ex, ey;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// its struct.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class CursorClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CursorClamp, SetCursorPosStaysOnTheScreen) {
    const ClampCase& c = GetParam();
    // No clamped position is negative, so a GetCursorPos that wrote nothing would fail each case
    // instead of passing for the origin.
    POINT got{-1, -1};
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        SetCursorPos(INT(c.x), INT(c.y));
        GetCursorPos(&got);
        // A returned code ends the program without its message loop, so both calls are done before
        // the test looks at the result.
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(got.x, c.ex);
    EXPECT_EQ(got.y, c.ey);
}

// Valid positions run from 0 to 639 across and 0 to 479 down, and each axis is clamped by itself:
// 32767, -32768 gives 639, 0. The pairs 639, 479 and 640, 480 sit on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Edges, CursorClamp,
                         ::testing::Values(ClampCase{"Inside", 10, 20, 10, 20}, ClampCase{"Origin", 0, 0, 0, 0},
                                           ClampCase{"LastPixel", 639, 479, 639, 479},
                                           ClampCase{"PastRightAndBottom", 640, 480, 639, 479},
                                           ClampCase{"Negative", -5, -1, 0, 0},
                                           ClampCase{"FarAway", 32767, -32768, 639, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cursor, SetCursorPosMovesTheMouseOnlyWhenThePositionChanges) {
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = FullScreen();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Move(639, 479);
    // The count already includes the move into the corner, so the checks below see just what
    // SetCursorPos adds.
    size_t mark = Of(WM_MOUSEMOVE).size();
    // As the saver's nudge does in the corner: +1 is clamped (no move), -1 is a move.
    s.Call([] { SetCursorPos(640, 480); });
    EXPECT_EQ(Of(WM_MOUSEMOVE).size(), mark) << "a clamped position that does not change makes no move";
    s.Call([] { SetCursorPos(638, 478); });
    auto moves = Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), mark + 1);
    EXPECT_EQ(moves.back().lParam, MAKELONG(638, 478));
}

// The display count starts at 0 and ShowCursor returns it after the change: two hides and one show
// give -1, -2, -1. The cursor is visible from 0 upwards, so start-up leaves it hidden and a single
// further show brings it back.
TEST(Cursor, ShowCursorCountsAndTheWindowsDumpShowsIt) {
    std::vector<INT> counts;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        counts.push_back(ShowCursor(FALSE));
        counts.push_back(ShowCursor(FALSE));
        counts.push_back(ShowCursor(TRUE));
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(counts, (std::vector<INT>{-1, -2, -1}));
    EXPECT_NE(s.WindowsJson().find("\"shown\":false"), std::string::npos);
    s.Call([] { ShowCursor(TRUE); });
    EXPECT_NE(s.WindowsJson().find("\"shown\":true"), std::string::npos);
}

TEST(Mouse, MovesAndPressesCarryClientCoordinatesAndKeyState) {
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 100, 100, 200, 200);
        return std::nullopt;
    };
    std::vector<LPARAM> cursorHits;
    // WM_SETCURSOR is on the Ignored list and never reaches the log, so the hook collects it.
    // Returning nothing lets DefWindowProc still handle the message.
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_SETCURSOR) cursorHits.push_back(l);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Move(150, 160);
    // Shift is held across both the press and the release. The press reports the button and Shift
    // together; at the release the button already counts as up, which leaves MK_SHIFT alone.
    s.KeyDown(VK_SHIFT);
    s.Press(Button::Left);
    s.Release(Button::Left);
    s.KeyUp(VK_SHIFT);
    s.Move(10, 10);    // outside: nobody gets it
    auto moves = Of(WM_MOUSEMOVE, hwnd);
    ASSERT_EQ(moves.size(), 1u);
    // The window's corner is at 100, 100, so the screen point 150, 160 becomes 50, 60 in its
    // client area.
    EXPECT_EQ(moves[0].lParam, MAKELONG(50, 60));
    auto downs = Of(WM_LBUTTONDOWN, hwnd);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, WPARAM(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(Of(WM_LBUTTONUP, hwnd)[0].wParam, WPARAM(MK_SHIFT));
    // The first two entries are checked by position, the move and then the press; later ones may
    // follow, so the count is just a lower bound.
    ASSERT_GE(cursorHits.size(), 2u);
    EXPECT_EQ(cursorHits[0], MAKELONG(1, WM_MOUSEMOVE)) << "WM_SETCURSOR: HTCLIENT and the mouse message";
    EXPECT_EQ(cursorHits[1], MAKELONG(1, WM_LBUTTONDOWN));
}

TEST(Mouse, TheCaptureGetsTheMouseWherever) {
    HWND a = 0, b = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        a = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
        b = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 200, 0, 100, 100);
        SetCapture(a);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    // This point lies over b, yet a holds the capture and gets the move. Coordinates stay relative
    // to a and may exceed its size: 250 across in a window 100 wide.
    s.Move(250, 50);
    EXPECT_TRUE(Of(WM_MOUSEMOVE, b).empty());
    ASSERT_EQ(Of(WM_MOUSEMOVE, a).size(), 1u);
    EXPECT_EQ(Of(WM_MOUSEMOVE, a)[0].lParam, MAKELONG(250, 50));
    s.Call([] { ReleaseCapture(); });
    // One pixel further on makes this a real change of position. With the capture released, the
    // window under the cursor gets the move again.
    s.Move(251, 50);
    EXPECT_EQ(Of(WM_MOUSEMOVE, b).size(), 1u);
}

struct DoubleCase {
    const char* name;
    // Picks kDblClass, registered with CS_DBLCLKS, instead of kClass.
    bool classAsks;
    int dx;             // the second press this far away
    uint32_t pauseMs;   // and this long after the first
    bool expectDouble;
};
void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }

class DoubleClick : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleClick, OnlyForClassesThatAskAndOnlyCloseInTimeAndPlace) {
    const DoubleCase& c = GetParam();
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        FullScreen(c.classAsks ? kDblClass : kClass);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Move(100, 100);
    s.Click(Button::Right);
    s.Wait(c.pauseMs);
    s.Move(100 + c.dx, 100);
    s.Click(Button::Right);
    EXPECT_EQ(Of(WM_RBUTTONDBLCLK).size(), c.expectDouble ? 1u : 0u);
    // A double-click message replaces the second button-down instead of following it: two clicks
    // log one down and one double, or else two downs.
    EXPECT_EQ(Of(WM_RBUTTONDOWN).size(), c.expectDouble ? 1u : 2u);
    s.Click(Button::Right);    // a third press starts over
    // After a double-click the third press counts as a first one, so the total stays at 1. In the
    // TooLate and TooFar cases the second press was itself a first one, and the third follows it
    // at once in the same place, which makes the pair. A class that does not ask stays at 0.
    EXPECT_EQ(Of(WM_RBUTTONDBLCLK).size(), c.expectDouble ? 1u : (c.classAsks ? 1u : 0u));
}

// Both limits are inclusive: 500 ms and 4 pixels still pair, while 501 ms or 5 pixels do not.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleClick,
                         ::testing::Values(DoubleCase{"ClassAsks", true, 0, 0, true},
                                           DoubleCase{"ClassDoesNotAsk", false, 0, 0, false},
                                           DoubleCase{"WithinTimeAndBox", true, 4, 500, true},
                                           DoubleCase{"TooLate", true, 0, 501, false},
                                           DoubleCase{"TooFar", true, 5, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mouse, AClickActivatesAndADisabledWindowTakesNothing) {
    HWND back = 0, front = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        back = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 300);
        front = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 400, 0, 100, 100);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    // The window created last holds the activation, so the click on the other one has something to
    // change.
    EXPECT_EQ(s.ActiveWindow(), front);
    s.Move(10, 10);
    size_t mark = P().log.size();
    s.Press(Button::Left);
    EXPECT_EQ(s.ActiveWindow(), back);
    // The log may also hold activation changes of this window from start-up, so only the last
    // entry belongs to the click.
    auto acts = Of(WM_ACTIVATE, back);
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts.back().wParam, WA_CLICKACTIVE);
    EXPECT_EQ(Messages(mark, back).back(), UINT(WM_LBUTTONDOWN)) << "activation first, then the press";
    s.Release(Button::Left);

    s.Call([&] { EnableWindow(back, FALSE); });
    EXPECT_EQ(s.FocusWindow(), 0) << "a disabled window loses the focus";
    EXPECT_EQ(Of(WM_ENABLE, back).size(), 1u);
    // A fresh mark leaves out the messages that disabling the window caused. The check below
    // covers every logged message for the window, so a system key would fail it as well as a plain
    // one.
    mark = P().log.size();
    s.Move(20, 20);
    s.Click(Button::Left);
    s.Key('A');
    EXPECT_TRUE(Messages(mark, back).empty()) << "no mouse or key input reaches a disabled window";
}

TEST(Activation, AFalseAnswerToDeactivationKeepsTheActivation) {
    HWND keeper = 0, other = 0;
    bool refuse = true;
    // The hook has to be in place before Start, since creating the second window already tries to
    // take the activation away. It reads refuse through the reference on each call, so the test
    // can change the answer later without setting a new hook.
    P().answer = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // Answering 0 to WM_NCACTIVATE with a FALSE wParam is how a window refuses to be
        // deactivated.
        if (m == WM_NCACTIVATE && w == FALSE && h == keeper && refuse) return 0;
        return std::nullopt;
    };
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        keeper = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
        other = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 200, 0, 100, 100);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(s.ActiveWindow(), keeper) << "the new window could not take the activation";
    EXPECT_TRUE(Of(WM_ACTIVATE, other).empty());
    s.Deactivate();
    EXPECT_EQ(s.ActiveWindow(), keeper) << "nor could the host";
    EXPECT_TRUE(Of(WM_ACTIVATEAPP, keeper).size() == 1u) << "only the first activation's";
    refuse = false;
    s.Deactivate();
    EXPECT_EQ(s.ActiveWindow(), 0);
    EXPECT_EQ(Of(WM_ACTIVATEAPP, keeper).back().wParam, FALSE);
    s.Activate();
    EXPECT_EQ(s.ActiveWindow(), keeper);
    EXPECT_EQ(s.FocusWindow(), keeper);
    EXPECT_EQ(Of(WM_ACTIVATEAPP, keeper).back().wParam, TRUE);
}

struct KeyCase {
    const char* name;
    unsigned mods;
    int vk;
    UINT expectDown;
    UINT expectUp;
    // Expected value of bit 29, kept apart from the message kind because F10 is a system key
    // without Alt.
    bool alt;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, GoToTheFocusAsKeysOrSystemKeys) {
    const KeyCase& c = GetParam();
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = FullScreen();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Key(c.vk, c.mods);
    // Filtering by key alone is not enough: Shift+A also logs a WM_CHAR whose wParam is 'A'.
    // Filtering by message alone would let in the modifiers' own presses and releases.
    std::vector<Seen> mine;
    for (const auto& e : P().log)
        if (e.wParam == WPARAM(c.vk) && (e.message == c.expectDown || e.message == c.expectUp)) mine.push_back(e);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].message, c.expectDown);
    EXPECT_EQ(mine[1].message, c.expectUp);
    // In lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 29 the Alt
    // context, bit 30 the earlier state and bit 31 the transition. A fresh press has bits 30 and
    // 31 clear, its release has both set.
    DWORD down = DWORD(mine[0].lParam), up = DWORD(mine[1].lParam);
    EXPECT_EQ(down & 0xFFFF, 1u) << "repeat count";
    EXPECT_NE((down >> 16) & 0xFF, 0u) << "a scan code";
    EXPECT_EQ((down >> 29) & 1, c.alt ? 1u : 0u);
    EXPECT_EQ((down >> 30) & 1, 0u);
    EXPECT_EQ((down >> 31) & 1, 0u);
    EXPECT_EQ((up >> 30) & 1, 1u);
    EXPECT_EQ((up >> 31) & 1, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    ::testing::Values(KeyCase{"Letter", plat::NoMods, 'A', WM_KEYDOWN, WM_KEYUP, false},
                      KeyCase{"ShiftedLetter", plat::ShiftMod, 'A', WM_KEYDOWN, WM_KEYUP, false},
                      KeyCase{"CtrlLetter", plat::CtrlMod, 'A', WM_KEYDOWN, WM_KEYUP, false},
                      KeyCase{"AltLetter", plat::AltMod, 'A', WM_SYSKEYDOWN, WM_SYSKEYUP, true},
                      KeyCase{"AltItself", plat::NoMods, VK_MENU, WM_SYSKEYDOWN, WM_SYSKEYUP, true},
                      KeyCase{"F10", plat::NoMods, VK_F10, WM_SYSKEYDOWN, WM_SYSKEYUP, false},
                      KeyCase{"Escape", plat::NoMods, VK_ESCAPE, WM_KEYDOWN, WM_KEYUP, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, WithoutAFocusTheActiveWindowGetsSystemKeys) {
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = FullScreen();
        // The window stays active but nothing has the focus, so even a plain B without Alt arrives
        // as WM_SYSKEYDOWN.
        SetFocus(0);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Key('B');
    EXPECT_EQ(Of(WM_SYSKEYDOWN, hwnd).size(), 1u);
    EXPECT_TRUE(Of(WM_KEYDOWN).empty());
    // The high bit of the state means held down and the low bit flips with each press, so one
    // complete keystroke leaves exactly 1.
    EXPECT_EQ(GetKeyState('B'), INT(1)) << "up now, toggled once";
}

struct CharCase {
    const char* name;
    unsigned mods;
    int vk;
    // Chooses which of the two character logs is checked; it plays no part when ch is -1, as both
    // must then be empty.
    UINT message;
    int ch;    // -1: none
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class Chars : public ::testing::TestWithParam<CharCase> {};

// The characters come from TranslateMessage in ProbeMain's loop, so main must return nothing here
// for that loop to run.
TEST_P(Chars, TranslateMessageTypesByAUsLayout) {
    const CharCase& c = GetParam();
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        FullScreen();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Key(c.vk, c.mods);
    auto chars = Of(WM_CHAR);
    auto sysChars = Of(WM_SYSCHAR);
    if (c.ch < 0) {
        EXPECT_TRUE(chars.empty() && sysChars.empty());
        return;
    }
    auto& got = c.message == WM_CHAR ? chars : sysChars;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, WPARAM(c.ch));
}

// Ctrl with a letter gives its place in the alphabet, so C gives 3. Key 0xBA is the semicolon key
// of the US layout, a colon with Shift. Alt keeps the letter in lower case but moves it to
// WM_SYSCHAR.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chars,
    ::testing::Values(CharCase{"Lower", plat::NoMods, 'Q', WM_CHAR, 'q'},
                      CharCase{"Upper", plat::ShiftMod, 'Q', WM_CHAR, 'Q'},
                      CharCase{"Control", plat::CtrlMod, 'C', WM_CHAR, 3},
                      CharCase{"ShiftedDigit", plat::ShiftMod, '2', WM_CHAR, '@'},
                      CharCase{"Punctuation", plat::ShiftMod, 0xBA, WM_CHAR, ':'},
                      CharCase{"Enter", plat::NoMods, VK_RETURN, WM_CHAR, '\r'},
                      CharCase{"Backspace", plat::NoMods, VK_BACK, WM_CHAR, '\b'},
                      CharCase{"AltLetter", plat::AltMod, 'X', WM_SYSCHAR, 'x'},
                      CharCase{"ArrowHasNone", plat::NoMods, VK_LEFT, WM_CHAR, -1},
                      CharCase{"F1HasNone", plat::NoMods, VK_F1, WM_CHAR, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Chars, TypedTextArrivesAsKeysAndCharsInOrder) {
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        FullScreen();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Type("aB\xE9");    // 0xE9 has no key on the layout: its character comes alone
    std::string typed;
    for (const auto& c : Of(WM_CHAR)) typed += char(c.wParam);
    EXPECT_EQ(typed, "aB\xE9");
    std::vector<UINT> seq;
    for (const auto& e : P().log)
        if (e.message == WM_KEYDOWN || e.message == WM_CHAR || e.message == WM_KEYUP) seq.push_back(e.message);
    // Shift goes down before B and comes up after it, which doubles the downs and ups, and it
    // yields no character itself. Each character arrives between its key's press and release.
    std::vector<UINT> expected{WM_KEYDOWN, WM_CHAR, WM_KEYUP,                       // a
                               WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP,  // Shift, B
                               WM_CHAR};
    EXPECT_EQ(seq, expected);
}

struct SystemKeyCase {
    const char* name;
    int vk;
    unsigned mods;
    WPARAM command;
    bool keyDownSeen;      // the focus sees the key go down
};
void PrintTo(const SystemKeyCase& c, std::ostream* os) { *os << c.name; }

class SystemKeys : public ::testing::TestWithParam<SystemKeyCase> {};

// The command goes to the active window, whichever of its children has the focus.
TEST_P(SystemKeys, BecomeTheOldSystemCommandsOfTheActiveWindow) {
    const SystemKeyCase& c = GetParam();
    HWND top = 0, child = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        top = FullScreen();
        // The focus is moved to a child so that a command sent to the focus window would be told
        // apart from one sent to the active window.
        child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 10, 10, 100, 20, top);
        SetFocus(child);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Key(c.vk, c.mods);
    auto cmds = Of(WM_SYSCOMMAND);
    // Exactly one also means that letting go of Alt or Ctrl adds no command of its own.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].hwnd, top);
    EXPECT_EQ(cmds[0].wParam, c.command);
    // Either kind of key-down in any window counts, but only for the tested key, since the
    // modifiers log presses too.
    bool downSeen = false;
    for (UINT m : {WM_KEYDOWN, WM_SYSKEYDOWN})
        for (const auto& e : Of(m))
            if (e.wParam == WPARAM(c.vk)) downSeen = true;
    EXPECT_EQ(downSeen, c.keyDownSeen);
}

// Shift turns SC_NEXTWINDOW into SC_PREVWINDOW for both Tab and Escape, but leaves Ctrl+Escape
// unchanged. The Ctrl+Escape pair is taken before the program sees the key; the Alt combinations
// still reach it as key-downs.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemKeys,
    ::testing::Values(SystemKeyCase{"CtrlEscape", VK_ESCAPE, plat::CtrlMod, SC_TASKLIST, false},
                      SystemKeyCase{"CtrlShiftEscape", VK_ESCAPE, plat::CtrlMod | plat::ShiftMod, SC_TASKLIST, false},
                      SystemKeyCase{"AltTab", VK_TAB, plat::AltMod, SC_NEXTWINDOW, true},
                      SystemKeyCase{"AltShiftTab", VK_TAB, plat::AltMod | plat::ShiftMod, SC_PREVWINDOW, true},
                      SystemKeyCase{"AltEscape", VK_ESCAPE, plat::AltMod, SC_NEXTWINDOW, true},
                      SystemKeyCase{"AltShiftEscape", VK_ESCAPE, plat::AltMod | plat::ShiftMod, SC_PREVWINDOW, true},
                      SystemKeyCase{"AltF4", VK_F4, plat::AltMod, SC_CLOSE, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultProcessing, AltF4ClosesThroughTheSystemCommand) {
    HWND hwnd = 0;
    bool closeAllowed = false;
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answering here keeps WM_CLOSE from DefWindowProc, so the window survives and the program
        // goes on running.
        if (m == WM_CLOSE && !closeAllowed) return 0;    // swallowed the first time
        // Without this the loop would go on waiting after the window is gone. The 5 travels in the
        // wParam of WM_QUIT, which ProbeMain returns as the exit code.
        if (m == WM_DESTROY) PostQuitMessage(5);
        return std::nullopt;
    };
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = FullScreen();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Key(VK_F4, plat::AltMod);
    auto cmds = Of(WM_SYSCOMMAND, hwnd);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].wParam, WPARAM(SC_CLOSE));
    EXPECT_EQ(Of(WM_CLOSE, hwnd).size(), 1u);
    EXPECT_FALSE(s.Exited());
    closeAllowed = true;
    s.Key(VK_F4, plat::AltMod);
    EXPECT_TRUE(s.Exited()) << "the default of WM_CLOSE destroys the window";
    EXPECT_EQ(s.ExitCode(), 5);
}

}  // namespace
