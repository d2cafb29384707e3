// spin_arrow_track.cpp - what a press on a spin arrow control does: the
// scroll code for the half under the cursor at once, the repeat (first
// after 200 ms, then every 50 ms) while the button is held, the highlight
// that follows the cursor, and SB_ENDSCROLL at the release.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "shell/spin_arrow_track.h"

#define FIRST_REPEAT_MS 200
#define NEXT_REPEAT_MS  50

// Bases added to the hit result (0 upper, 1 lower) to give the scroll code.
#define LEFT_BASE   SB_LINEUP
#define RIGHT_BASE  SB_PAGEUP

#define HIT_UPPER 0
#define HIT_LOWER 1
#define HIT_NONE  (-1)

enum { HALF_NONE, HALF_UPPER, HALF_LOWER };

static UINT    ArrowPressMessage;     // WM_LBUTTONDOWN / WM_RBUTTONDOWN while tracking, else 0
static HWND    ArrowPressedWindow;    // the control that tracks it
static HWND    ArrowParent;
static RECT    UpperHalfRect;         // screen coordinates, taken at the press
static RECT    LowerHalfRect;
static INT     HighlightedHalf = HALF_NONE;
static FARPROC RepeatTimerInstance;
// A press on the dividing row sends nothing; its release then owes the
// parent no SB_ENDSCROLL unless a repeat has sent a code since.
static BOOL    ArrowCodeSent;

INT ArrowHitTest(void)
{
    DWORD pos = GetMessagePos();
    POINT pt;

    pt.x = (INT)LOWORD(pos);
    pt.y = (INT)HIWORD(pos);
    if (PtInRect(&UpperHalfRect, pt))
        return HIT_UPPER;
    if (PtInRect(&LowerHalfRect, pt))
        return HIT_LOWER;
    return HIT_NONE;    // the dividing row, or off the control
}

static void InvertHalf(HWND hwnd, INT half)
{
    RECT rect;

    CopyRect(&rect, half == HALF_UPPER ? &UpperHalfRect : &LowerHalfRect);
    HDC dc = GetDC(hwnd);
    ScreenToClient(hwnd, (LPPOINT)&rect.left);
    ScreenToClient(hwnd, (LPPOINT)&rect.right);
    InvertRect(dc, &rect);
    ReleaseDC(hwnd, dc);
}

void HighlightArrowHalf(HWND hwnd, INT half)
{
    HighlightedHalf = half == HIT_UPPER ? HALF_UPPER : HALF_LOWER;
    InvertHalf(hwnd, HighlightedHalf);
}

// Inversion undoes itself: inverting the highlighted half again removes it.
static void RemoveHighlight(HWND hwnd)
{
    if (HighlightedHalf == HALF_NONE)
        return;
    InvertHalf(hwnd, HighlightedHalf);
    HighlightedHalf = HALF_NONE;
}

// Through the paint context, which is clipped to what was repainted: the
// part of the half that the paint left alone is still inverted.
void RedrawArrowHighlight(HWND hwnd, HDC paintDc)
{
    RECT rect;

    if (!ArrowPressMessage || hwnd != ArrowPressedWindow || HighlightedHalf == HALF_NONE)
        return;
    CopyRect(&rect, HighlightedHalf == HALF_UPPER ? &UpperHalfRect : &LowerHalfRect);
    ScreenToClient(hwnd, (LPPOINT)&rect.left);
    ScreenToClient(hwnd, (LPPOINT)&rect.right);
    InvertRect(paintDc, &rect);
}

static void SendArrowCode(HWND hwnd, UINT code)
{
    ArrowCodeSent = TRUE;
    SendMessage(ArrowParent, WM_VSCROLL, code, MAKELONG(GetWindowWord(hwnd, GWW_ID), hwnd));
}

static void EndArrowTracking(HWND hwnd, BOOL notify)
{
    ArrowPressMessage = 0;
    ArrowPressedWindow = 0;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(hwnd))
        RemoveHighlight(hwnd);
    HighlightedHalf = HALF_NONE;

    FARPROC timerInstance = RepeatTimerInstance;
    if (!timerInstance)
        return;    // a press with Shift: its SB_ENDSCROLL went out with its jump code
    RepeatTimerInstance = 0;
    if (notify && ArrowCodeSent)
        SendArrowCode(hwnd, SB_ENDSCROLL);
    KillTimer(hwnd, GetWindowWord(hwnd, GWW_ID));
    FreeProcInstance(timerInstance);
}

void ArrowTrackingLost(HWND hwnd, BOOL notify)
{
    if (ArrowPressMessage && hwnd == ArrowPressedWindow)
        EndArrowTracking(hwnd, notify);
}

// A tracked press whose control lost the capture, or no longer exists,
// is over: the next press must work.
static void DropStaleTracking(void)
{
    if (!ArrowPressMessage)
        return;
    if (IsWindow(ArrowPressedWindow) && GetCapture() == ArrowPressedWindow)
        return;
    EndArrowTracking(ArrowPressedWindow, IsWindow(ArrowPressedWindow));
}

void ArrowJump(HWND hwnd, INT base)
{
    INT hit = ArrowHitTest();
    if (hit == HIT_NONE)
        return;    // the dividing row is neither half: no code for it
    SendArrowCode(hwnd, (UINT)(hit + base));
    SendArrowCode(hwnd, SB_ENDSCROLL);
}

void ArrowPress(HWND hwnd, UINT msg, WPARAM keys)
{
    DropStaleTracking();
    if (ArrowPressMessage)
        return;    // one press at a time, for all controls of the class

    ArrowPressMessage = msg;
    ArrowPressedWindow = hwnd;
    ArrowCodeSent = FALSE;
    SetCapture(hwnd);
    ArrowParent = GetParent(hwnd);

    GetWindowRect(hwnd, &UpperHalfRect);
    CopyRect(&LowerHalfRect, &UpperHalfRect);
    INT mid = (INT)((UpperHalfRect.top + UpperHalfRect.bottom) / 2);
    UpperHalfRect.bottom = mid;
    LowerHalfRect.top = (INT)(mid + 1);

    INT hit = ArrowHitTest();
    if (hit != HIT_NONE)
        HighlightArrowHalf(hwnd, hit);

    if (keys & MK_SHIFT) {
        // A jump: no repeat; the capture stays until the release.
        ArrowJump(hwnd, msg == WM_LBUTTONDOWN ? SB_TOP : SB_THUMBPOSITION);
        return;
    }
    if (hit != HIT_NONE)
        SendArrowCode(hwnd, (UINT)(hit + (msg == WM_RBUTTONDOWN ? RIGHT_BASE : LEFT_BASE)));

    if (ArrowPressedWindow != hwnd)
        return;    // the parent ended the press while handling the code
    RepeatTimerInstance = MakeProcInstance((TIMERPROC)ArrowRepeatTimerProc, SaverInstance);
    if (RepeatTimerInstance)
        SetTimer(hwnd, GetWindowWord(hwnd, GWW_ID), FIRST_REPEAT_MS, RepeatTimerInstance);
}

void CALLBACK ArrowRepeatTimerProc(HWND hwnd, UINT msg, UINT timerId, DWORD time)
{
    (void)msg;
    (void)time;
    if (!ArrowPressMessage || hwnd != ArrowPressedWindow) {
        KillTimer(hwnd, timerId);    // a tick left over from a press that has ended
        return;
    }
    if (GetCapture() != hwnd) {
        EndArrowTracking(hwnd, TRUE);
        return;
    }

    INT hit = ArrowHitTest();
    if (hit != HIT_NONE)
        SendArrowCode(hwnd, (UINT)(hit + (ArrowPressMessage == WM_RBUTTONDOWN ? RIGHT_BASE : LEFT_BASE)));
    // The same timer, now at the faster pace; set again even when nothing
    // was sent, so the repeat resumes once the cursor is back on a half.
    if (RepeatTimerInstance && ArrowPressedWindow == hwnd)
        SetTimer(hwnd, timerId, NEXT_REPEAT_MS, RepeatTimerInstance);
}

void ArrowMouseMove(HWND hwnd)
{
    // Under the capture every move comes from the pressed control; without
    // it a move over another control must not touch the highlight, which
    // only the pressed control can take away again.
    if (!ArrowPressMessage || hwnd != ArrowPressedWindow)
        return;

    INT hit = ArrowHitTest();
    if (hit == HIT_UPPER) {
        if (HighlightedHalf == HALF_LOWER)
            RemoveHighlight(hwnd);
        if (HighlightedHalf != HALF_UPPER)
            HighlightArrowHalf(hwnd, HIT_UPPER);
    } else if (hit == HIT_LOWER) {
        if (HighlightedHalf == HALF_UPPER)
            RemoveHighlight(hwnd);
        if (HighlightedHalf != HALF_LOWER)
            HighlightArrowHalf(hwnd, HIT_LOWER);
    } else {
        RemoveHighlight(hwnd);
    }
}

void ArrowRelease(UINT msg)
{
    // Only the release of the tracked press's own button counts.
    if (!(msg == WM_LBUTTONUP && ArrowPressMessage == WM_LBUTTONDOWN) &&
        !(msg == WM_RBUTTONUP && ArrowPressMessage == WM_RBUTTONDOWN))
        return;
    EndArrowTracking(ArrowPressedWindow, TRUE);
}
