// The spin arrow control, placed twice in a small dialog of the test's
// own: a 16-pixel and a 15-pixel control.
#include <ostream>
#include "program_test.h"

#include "platform/src/gdi/system_objects.h"

using namespace progtest;
using plat::Button;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

// Runs the spin arrow control in a modal dialog and checks what it tells its parent and what it
// shows. A Spin starts a session on SpinImage(), whose entry registers the control's class and
// opens the dialog from kSpinScript. Input goes in through the session, the control answers its
// parent with WM_VSCROLL, and SpinDialogProc files each message in the global list Received, which
// the tests read back as a sequence of codes. Highlight and painting are read from the session's
// screen. The clamp table at the end calls ClampScrollValue directly and needs no window.
enum { TALL = 301, SHORT = 302 };

// The ids 301 and 302 must stay equal to TALL and SHORT, and 100 to the number SpinEntry opens.
// The sizes given for the two arrows don't count, as WM_INITDIALOG replaces them.
const char kSpinScript[] =
    "STRINGTABLE\nBEGIN\n    1007, \"Screen Saver.Tessaly\"\nEND\n"
    "100 DIALOG 0, 0, 120, 60\n"
    "STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION\n"
    "CAPTION \"Spin\"\n"
    "BEGIN\n"
    "    CONTROL \"\", 301, \"cpArrow\", WS_CHILD | WS_VISIBLE, 10, 10, 8, 8\n"
    "    CONTROL \"\", 302, \"cpArrow\", WS_CHILD | WS_VISIBLE, 40, 10, 8, 8\n"
    "    CONTROL \"OK\", 1, \"BUTTON\", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 70, 10, 30, 12\n"
    "END\n";

struct Notification {
    UINT code;
    WORD id;
    HWND hwnd;
};
// In order of arrival and from both controls; the tests depend on that order.
std::vector<Notification> Received;

BOOL CALLBACK SpinDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        // Exact pixel sizes, whatever the dialog units come to.
        MoveWindow(GetDlgItem(dlg, TALL), 20, 20, 16, 16, FALSE);
        MoveWindow(GetDlgItem(dlg, SHORT), 60, 20, 15, 15, FALSE);
        return TRUE;
    case WM_VSCROLL:
        // wParam is the scroll code alone. lParam packs the control's id in its low word and its
        // window handle in the high word.
        Received.push_back({wParam, LOWORD(lParam), (HWND)HIWORD(lParam)});
        return TRUE;
    case WM_COMMAND:
        // Ends the modal loop, so that DialogBox returns and SpinEntry can go on to its clean-up.
        if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dlg, 1);
        return TRUE;
    }
    return FALSE;
}

INT PASCAL SpinEntry(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    SaverInstance = instance;
    // Must come before the dialog, which can't create its two "cpArrow" controls without the
    // class. The 2 sets this failure apart from a normal end.
    if (!RegisterSpinArrowClass(instance)) return 2;
    FARPROC proc = MakeProcInstance((DLGPROC)SpinDialogProc, instance);
    DialogBox(instance, MAKEINTRESOURCE(100), 0, proc);
    // DialogBox returns only once the dialog is closed, so the procedure is no longer called when
    // its instance is freed.
    FreeProcInstance(proc);
    return 0;
}

const plat::ModuleImage& SpinImage() {
    // Static, so that the image outlives each session that was given it.
    static const plat::ModuleImage image = {"SPINTEST", "Spin test", &SpinEntry, kSpinScript,
                                            nullptr, 0, nullptr, 0};
    return image;
}

struct Spin {
    Session s{SpinImage(), Options("")};
    HWND dlg = 0;
    Spin() {
        s.Start();
        // Relies on the dialog being up and active when Start returns; the control lookups all go
        // through this handle.
        dlg = s.ActiveWindow();
    }
    HWND Control(int id) { return Item(s, dlg, id); }
    // In screen coordinates and asked for anew each time, since a test may resize the control in
    // between.
    RECT Rect(int id) {
        RECT r{};
        HWND c = Control(id);
        s.Call([&] { GetWindowRect(c, &r); });
        return r;
    }
    // The cursor onto a row of a control (0 = its top row).
    void MoveTo(int id, int row, int column = 4) {
        RECT r = Rect(id);
        s.Move(r.left + column, r.top + row);
    }
    std::vector<UINT> Codes() {
        std::vector<UINT> out;
        for (auto& n : Received) out.push_back(n.code);
        return out;
    }
    // Whether a control's pixel shows inverted (the button face is grey).
    uint32_t Pixel(int id, int x, int y) {
        // Gives the colour itself, with x and y counted from the control's top left corner.
        // Callers compare it with a colour read before the press or with a fixed one.
        RECT r = Rect(id);
        return s.Screen().at(r.left + x, r.top + y);
    }
};

using Codes = std::vector<UINT>;

struct PressCase {
    const char* name;
    bool right, shift;
    int row;                 // of the 16-pixel control
    // A plain press leaves SB_ENDSCROLL to the release. With Shift the jump and SB_ENDSCROLL both
    // come at the press, and the release adds nothing.
    Codes atPress, atRelease;
};

class Press : public ::testing::TestWithParam<PressCase> {};

TEST_P(Press, SendsItsCodesToTheParent) {
    const PressCase& c = GetParam();
    Spin spin;
    spin.MoveTo(TALL, c.row);
    if (c.shift) spin.s.KeyDown(VK_SHIFT);
    spin.s.Press(c.right ? Button::Right : Button::Left);
    // Checked before the release as well as after, or a code sent too late would go unnoticed:
    // LeftUpper must show SB_LINEUP here and SB_ENDSCROLL only further down.
    EXPECT_EQ(spin.Codes(), c.atPress);
    spin.s.Release(c.right ? Button::Right : Button::Left);
    if (c.shift) spin.s.KeyUp(VK_SHIFT);
    Codes all = c.atPress;
    all.insert(all.end(), c.atRelease.begin(), c.atRelease.end());
    EXPECT_EQ(spin.Codes(), all);
    HWND tall = spin.Control(TALL);
    // On the dividing row nothing is sent, so this loop has nothing to check there.
    for (auto& n : Received) {
        EXPECT_EQ(n.id, TALL);
        EXPECT_EQ(n.hwnd, tall);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Press,
    ::testing::Values(PressCase{"LeftUpper", false, false, 3, {SB_LINEUP}, {SB_ENDSCROLL}},
                      PressCase{"LeftLower", false, false, 12, {SB_LINEDOWN}, {SB_ENDSCROLL}},
                      PressCase{"RightUpper", true, false, 3, {SB_PAGEUP}, {SB_ENDSCROLL}},
                      PressCase{"RightLower", true, false, 12, {SB_PAGEDOWN}, {SB_ENDSCROLL}},
                      PressCase{"ShiftLeftUpper", false, true, 3, {SB_TOP, SB_ENDSCROLL}, {}},
                      PressCase{"ShiftLeftLower", false, true, 12, {SB_BOTTOM, SB_ENDSCROLL}, {}},
                      PressCase{"ShiftRightUpper", true, true, 3, {SB_THUMBPOSITION, SB_ENDSCROLL}, {}},
                      PressCase{"ShiftRightLower", true, true, 12, {SB_THUMBTRACK, SB_ENDSCROLL}, {}},
                      // the dividing row is neither half
                      PressCase{"LeftDivider", false, false, 8, {}, {}},
                      PressCase{"ShiftLeftDivider", false, true, 8, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HalfCase {
    int id;
    // Must agree with the size SpinDialogProc gives the control; the loop over the rows and the
    // middle are taken from it.
    int height;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const HalfCase& c, std::ostream* os) { *os << "control " << c.id << ", " << c.height << " px high"; }

class Halves : public ::testing::TestWithParam<HalfCase> {};

// Rows above the middle are the upper half, the middle row divides, the
// rows below are the lower half.
TEST_P(Halves, SplitAtTheMiddleRow) {
    Spin spin;
    // For 16 pixels this is row 8, with eight rows above and seven below; for 15 it is row 7, with
    // seven on either side.
    int mid = GetParam().height / 2;
    for (int row = 0; row < GetParam().height; row++) {
        // Each row is judged by its own click, so the codes of the row before have to go.
        Received.clear();
        spin.MoveTo(GetParam().id, row);
        spin.s.Click(Button::Left);
        Codes expected = row < mid ? Codes{SB_LINEUP, SB_ENDSCROLL}
                         : row == mid ? Codes{}
                                      : Codes{SB_LINEDOWN, SB_ENDSCROLL};
        EXPECT_EQ(spin.Codes(), expected) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Halves, ::testing::Values(HalfCase{TALL, 16}, HalfCase{SHORT, 15}),
                         [](const auto& info) { return std::to_string(info.param.height) + "Pixels"; });

// Counted from the press: a code at 0, none by 199, the second at 200, none by 249, the third at
// 250 and the fourth at 300.
TEST(SpinArrow, RepeatsAfter200ThenEvery50MillisecondsWhileHeld) {
    Spin spin;
    spin.MoveTo(TALL, 12);
    spin.s.Press(Button::Left);
    spin.s.Wait(199);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEDOWN}));
    spin.s.Wait(1);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEDOWN, SB_LINEDOWN}));
    spin.s.Wait(49);
    EXPECT_EQ(spin.Codes().size(), 2u);
    spin.s.Wait(1);
    spin.s.Wait(50);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
    spin.s.Release(Button::Left);
    EXPECT_EQ(spin.Codes().back(), (UINT)SB_ENDSCROLL);
    size_t count = spin.Codes().size();
    // Long enough for ten more repeats, had the timer gone on.
    spin.s.Wait(500);
    EXPECT_EQ(spin.Codes().size(), count);    // the timer is gone
}

TEST(SpinArrow, TheRepeatAndTheHighlightFollowTheCursor) {
    Spin spin;
    // Read before the press, as the reference for "not inverted". The checks compare with it and
    // so don't depend on the actual colour.
    const uint32_t face = spin.Pixel(TALL, 1, 3);
    spin.MoveTo(TALL, 3);
    spin.s.Press(Button::Right);
    EXPECT_NE(spin.Pixel(TALL, 1, 3), face);        // the upper half inverted
    EXPECT_EQ(spin.Pixel(TALL, 1, 12), face);
    spin.s.Wait(200);
    spin.MoveTo(TALL, 12);                            // dragged onto the lower half
    EXPECT_EQ(spin.Pixel(TALL, 1, 3), face);
    EXPECT_NE(spin.Pixel(TALL, 1, 12), face);
    // Reaches 250 milliseconds after the press. The drag itself sent nothing; the next repeat
    // picks its code by where the cursor is then, hence SB_PAGEDOWN.
    spin.s.Wait(50);
    EXPECT_EQ(spin.Codes(), (Codes{SB_PAGEUP, SB_PAGEUP, SB_PAGEDOWN}));

    spin.s.Move(5, 5);                                // off the control: nothing shown, nothing sent
    EXPECT_EQ(spin.Pixel(TALL, 1, 12), face);
    // Four repeat intervals pass without a code, yet the press isn't over: coming back brings the
    // repeats back without a new press.
    spin.s.Wait(200);
    EXPECT_EQ(spin.Codes().size(), 3u);
    spin.MoveTo(TALL, 2);                             // back on: both resume
    EXPECT_NE(spin.Pixel(TALL, 1, 3), face);
    spin.s.Wait(50);
    EXPECT_EQ(spin.Codes().back(), (UINT)SB_PAGEUP);

    // A paint while the press is held keeps the highlight.
    HWND tall = spin.Control(TALL);
    spin.s.Call([&] {
        InvalidateRect(tall, nullptr, TRUE);
        UpdateWindow(tall);
    });
    EXPECT_NE(spin.Pixel(TALL, 1, 3), face);
    // So does a paint of a part of the half only: what it didn't repaint
    // stays inverted.
    spin.s.Call([&] {
        // Covers rows 0 to 2 only. Row 1 is painted afresh and must be inverted again, while row 5
        // keeps its old pixels: inverting the whole half once more would turn row 5 back to the
        // plain face.
        RECT top = {0, 0, 16, 3};
        InvalidateRect(tall, &top, TRUE);
        UpdateWindow(tall);
    });
    EXPECT_NE(spin.Pixel(TALL, 1, 1), face);
    EXPECT_NE(spin.Pixel(TALL, 1, 5), face);
    spin.s.Release(Button::Right);
    // Removing the highlight inverts again, so a half left partly inverted by the paints above
    // would show here on row 1 to 5.
    EXPECT_EQ(spin.Pixel(TALL, 1, 3), face);
    EXPECT_EQ(spin.Pixel(TALL, 1, 5), face);
    EXPECT_EQ(spin.Codes().back(), (UINT)SB_ENDSCROLL);
}

TEST(SpinArrow, OnePressAtATime) {
    Spin spin;
    spin.MoveTo(TALL, 3);
    spin.s.Press(Button::Left);
    spin.MoveTo(SHORT, 3);
    spin.s.Press(Button::Right);
    spin.s.Release(Button::Right);
    // The second press, with the other button over the other control, adds nothing, and its
    // release doesn't end the first. Only the left button's release brings SB_ENDSCROLL.
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP}));
    spin.s.Release(Button::Left);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_ENDSCROLL}));
}

TEST(SpinArrow, AUsersDoubleClickIsTwoSteps) {
    Spin spin;
    spin.MoveTo(TALL, 3);
    spin.s.DoubleClick(Button::Left);
    spin.MoveTo(SHORT, 12);
    spin.s.DoubleClick(Button::Right);
    // Both presses of a double click count as ordinary steps with an end each, so the jump codes
    // SB_TOP and SB_THUMBTRACK don't appear.
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                   SB_PAGEDOWN, SB_ENDSCROLL}));
}

TEST(SpinArrow, DoubleClickMessagesJumpByTheHalvesOfTheLastPress) {
    Spin spin;
    spin.MoveTo(TALL, 3);
    // The messages sent below carry no press of their own; this click is the last press whose
    // halves they go by.
    spin.s.Click(Button::Left);
    Received.clear();
    HWND tall = spin.Control(TALL);
    spin.s.Call([&] { SendMessage(tall, WM_LBUTTONDBLCLK, 0, 0); });
    spin.MoveTo(TALL, 12);
    // Both messages give 0 as their position, the top left corner, yet this one jumps downwards:
    // the half comes from the cursor, which now stands on row 12. The codes are those of a press
    // with Shift.
    spin.s.Call([&] { SendMessage(tall, WM_RBUTTONDBLCLK, 0, 0); });
    EXPECT_EQ(spin.Codes(), (Codes{SB_TOP, SB_ENDSCROLL, SB_THUMBTRACK, SB_ENDSCROLL}));
}

// A press whose control loses the capture, or is destroyed, is over: the
// next press works.
TEST(SpinArrow, ALostCaptureEndsTheTracking) {
    Spin spin;
    spin.MoveTo(TALL, 3);
    spin.s.Press(Button::Left);
    spin.s.Call([] { ReleaseCapture(); });
    // Up to the time of the first repeat. The list must then show the end of the scroll in place
    // of a second SB_LINEUP.
    spin.s.Wait(200);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_ENDSCROLL}));
    // The button comes up after the tracking has ended; the last check shows that this sends no
    // second SB_ENDSCROLL.
    spin.s.Release(Button::Left);
    spin.MoveTo(SHORT, 12);
    spin.s.Click(Button::Left);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
}

// Moves that reach another control once the capture is gone leave the
// pressed control's highlight to the end of its tracking, which removes it.
TEST(SpinArrow, ALostCaptureTakesTheHighlightAwayWhateverTheCursorCrosses) {
    Spin spin;
    const uint32_t face = spin.Pixel(TALL, 1, 3);
    spin.MoveTo(TALL, 3);
    spin.s.Press(Button::Left);
    // Without a highlight to begin with, the checks after the wait would pass for nothing.
    ASSERT_NE(spin.Pixel(TALL, 1, 3), face);
    spin.s.Call([] { ReleaseCapture(); });
    spin.MoveTo(SHORT, 3);
    spin.MoveTo(SHORT, 12);
    spin.s.Wait(200);
    EXPECT_EQ(spin.Pixel(TALL, 1, 3), face);
    EXPECT_EQ(spin.Pixel(SHORT, 1, 3), face);
    EXPECT_EQ(spin.Pixel(SHORT, 1, 12), face);
    spin.s.Release(Button::Left);
    // The cursor still stands on row 12 of the other control, so this click has to give
    // SB_LINEDOWN.
    spin.s.Click(Button::Left);
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST(SpinArrow, DestroyingThePressedControlEndsTheTracking) {
    Spin spin;
    spin.MoveTo(TALL, 3);
    spin.s.Press(Button::Left);
    HWND tall = spin.Control(TALL);
    spin.s.Call([&] { DestroyWindow(tall); });
    spin.s.Release(Button::Left);
    spin.MoveTo(SHORT, 3);
    spin.s.Click(Button::Left);
    // The first SB_LINEUP is the destroyed control's and has no SB_ENDSCROLL after it, unlike a
    // lost capture; the other two codes are the second control's click.
    EXPECT_EQ(spin.Codes(), (Codes{SB_LINEUP, SB_LINEUP, SB_ENDSCROLL}));
}

TEST(SpinArrow, PaintsTwoArrowsAndTheLineAndKeepsNoDrawingObject) {
    Spin spin;
    HWND shortControl = spin.Control(SHORT);
    int before = 0, after = 0;
    spin.s.Call([&] {
        before = plat::gdi::LiveGdiObjects();
        InvalidateRect(shortControl, nullptr, TRUE);
        // Paints before it returns, so the count taken next includes whatever the paint left
        // behind.
        UpdateWindow(shortControl);
        after = plat::gdi::LiveGdiObjects();
    });
    EXPECT_EQ(after, before);
    // 15 x 15 pixels: the logical space one to one.
    const uint32_t face = 0xC0C0C0, text = 0x000000;
    for (int x = 0; x < 15; x++) EXPECT_EQ(spin.Pixel(SHORT, x, 7), text) << "line at " << x;
    // The upper arrow has its tip on row 1 and reaches columns 3 and 11 on row 5. The lower one
    // mirrors it about row 7, so row 1 becomes 13 and row 5 becomes 9.
    for (POINT p : {POINT{7, 1}, POINT{7, 3}, POINT{3, 5}, POINT{11, 5}, POINT{7, 13}, POINT{7, 11}, POINT{3, 9}})
        EXPECT_EQ(spin.Pixel(SHORT, p.x, p.y), text) << p.x << ", " << p.y;
    for (POINT p : {POINT{1, 1}, POINT{13, 3}, POINT{1, 12}, POINT{13, 13}, POINT{7, 14}})
        EXPECT_EQ(spin.Pixel(SHORT, p.x, p.y), face) << p.x << ", " << p.y;
}

TEST(SpinArrow, PaintsWithoutTheButtonFaceBrush) {
    Spin spin;
    HWND shortControl = spin.Control(SHORT);
    spin.s.Call([&] {
        // Armed only once the dialog is up, so that the fault meets this paint and not an earlier
        // use of the brush call.
        plat::kernel::ArmFault(Fault::CreateSolidBrush, plat::kernel::FaultPlan{});
        InvalidateRect(shortControl, nullptr, TRUE);
        UpdateWindow(shortControl);
    });
    EXPECT_EQ(spin.Pixel(SHORT, 1, 1), 0xFFFFFFu);    // the class background shows
    EXPECT_EQ(spin.Pixel(SHORT, 7, 3), 0x000000u);
}

TEST(SpinArrow, MakesAnEvenWidthOdd) {
    Spin spin;
    RECT tallBefore = spin.Rect(TALL), shortBefore = spin.Rect(SHORT);
    // Neither result may be 9, so a call that never ran would show.
    WORD tall = 9, shortResult = 9;
    HWND t = spin.Control(TALL), sh = spin.Control(SHORT);
    spin.s.Call([&] {
        tall = MakeArrowWidthOdd(t);
        shortResult = MakeArrowWidthOdd(sh);
    });
    RECT tallAfter = spin.Rect(TALL), shortAfter = spin.Rect(SHORT);
    // 0 says that the width was even and has been raised, here from 16 to 17; 1 says that it was
    // odd already and the window was left alone.
    EXPECT_EQ(tall, 0);
    EXPECT_EQ(tallAfter.left, tallBefore.left);
    EXPECT_EQ(tallAfter.top, tallBefore.top);
    EXPECT_EQ(tallAfter.right - tallAfter.left, 17);
    EXPECT_EQ(tallAfter.bottom - tallAfter.top, 16);
    EXPECT_EQ(shortResult, 1);
    EXPECT_EQ(shortAfter.right - shortAfter.left, 15);
    EXPECT_EQ(shortAfter.left, shortBefore.left);
}

struct ClampCase {
    const char* name;
    UINT code;
    INT value;
    INT minValue, maxValue;
    INT result;
    // What the table expects: 0 for a value within the limits, 2 when held at the maximum, 4 when
    // held at the minimum, 1 for a code that isn't known.
    BYTE status;
};

class Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, AppliesTheCodeWithinTheLimits) {
    const ClampCase& c = GetParam();
    // In order: the steps for line up and down, those for page up and down, the maximum, the
    // minimum, the values for SB_THUMBPOSITION and SB_THUMBTRACK, and the status. The status
    // starts at 99, which no case expects, so the call has to write it.
    ScrollValueLimits limits{1, -1, 5, -5, c.maxValue, c.minValue, 7, 3, 99};
    EXPECT_EQ(ClampScrollValue(c.code, c.value, &limits), c.result);
    EXPECT_EQ(limits.clampStatus, c.status);
}

// PageDownBelow: 2 - 5 = -3, under the minimum, gives 0 and status 4. With crossed limits, minimum
// 6 and maximum 4, the maximum is tested first: 8 becomes 4 and isn't raised to 6 afterwards,
// while 3 passes the maximum and becomes 6. An unknown code leaves the value alone even outside
// the limits, so 15 stays 15.
INSTANTIATE_TEST_SUITE_P(
    Table, Clamp,
    ::testing::Values(ClampCase{"LineUpWithin", SB_LINEUP, 9, 0, 10, 10, 0},
                      ClampCase{"LineUpAtMax", SB_LINEUP, 10, 0, 10, 10, 2},
                      ClampCase{"LineDownAtMin", SB_LINEDOWN, 0, 0, 10, 0, 4},
                      ClampCase{"PageUp", SB_PAGEUP, 2, 0, 10, 7, 0},
                      ClampCase{"PageDownBelow", SB_PAGEDOWN, 2, 0, 10, 0, 4},
                      ClampCase{"ThumbPosition", SB_THUMBPOSITION, 0, 0, 10, 7, 0},
                      ClampCase{"ThumbTrack", SB_THUMBTRACK, 0, 0, 10, 3, 0},
                      ClampCase{"Top", SB_TOP, 4, 0, 10, 10, 0},
                      ClampCase{"Bottom", SB_BOTTOM, 4, 0, 10, 0, 0},
                      ClampCase{"EndScrollAbove", SB_ENDSCROLL, 15, 0, 10, 10, 2},
                      ClampCase{"CrossedLimitsAbove", SB_ENDSCROLL, 8, 6, 4, 4, 2},
                      ClampCase{"CrossedLimitsOther", SB_ENDSCROLL, 3, 6, 4, 6, 4},
                      ClampCase{"UnknownCode", 9, 15, 0, 10, 15, 1},
                      ClampCase{"DividerCode", 65535, 5, 0, 10, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
