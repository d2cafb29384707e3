// fallback_animation.cpp - when the demo module can't be started, the
// reason bounces around the black screen as one line of white text until
// the window is hidden; then the saver ends itself.
#include "system16.h"
#include "shell/shell.h"
#include "saver/saver.h"

#define FRAME_MS          16    // at most 62.5 frames a second
#define TIMER_RESOLUTION  8

DWORD LastFrameTick;

// Busy-waits for the frame's time without yielding; a clock that went
// back gives a huge unsigned difference and ends the wait at once.
DWORD WaitFrameTick(void)
{
    while ((DWORD)(timeGetTime() - LastFrameTick) < FRAME_MS)
        ;
    LastFrameTick = timeGetTime();
    return LastFrameTick;
}

void RunFallbackAnimation(HWND hwnd, LPCSTR message)
{
    RECT rect;
    TEXTMETRIC tm;
    MSG msg;
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);

    HDC dc = GetDC(hwnd);    // held for the whole animation
    GetClientRect(hwnd, &rect);
    FillRect(dc, &rect, black);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);

    // Measured and drawn as one line, line feed and all.
    INT length = lstrlen(message);
    GetTextMetrics(dc, &tm);
    INT textWidth = (INT)LOWORD(GetTextExtent(dc, message, length));
    INT textHeight = tm.tmHeight;

    INT screenWidth = GetSystemMetrics(SM_CXSCREEN);
    INT screenHeight = GetSystemMetrics(SM_CYSCREEN);
    INT x = (INT)(screenWidth - textWidth);
    INT y = (INT)(screenHeight / 2);
    INT dx = -1;
    INT dy = 1;

    timeBeginPeriod(TIMER_RESOLUTION);
    LastFrameTick = 0;    // the first frame is not delayed
    do {
        WaitFrameTick();
        SetRect(&rect, (INT)(x - 1), (INT)(y - 1), (INT)(x + textWidth + 1), (INT)(y + textHeight + 1));
        FillRect(dc, &rect, black);

        y = (INT)(y + dy);
        x = (INT)(x + dx);
        // The frame that reaches an edge is drawn there; only the next
        // move turns.
        if (x <= 0 || x + textWidth >= screenWidth)
            dx = (INT)-dx;
        if (y <= 0 || y + textHeight >= screenHeight)
            dy = (INT)-dy;
        TextOut(dc, x, y, message, length);

        // One message a frame keeps the wake-up rules alive.
        if (PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    } while (IsWindowVisible(hwnd));

    ReleaseDC(hwnd, dc);
    timeEndPeriod(TIMER_RESOLUTION);
    PostMessage(hwnd, WM_COMMAND, CMD_END_SAVER, 0);
}
