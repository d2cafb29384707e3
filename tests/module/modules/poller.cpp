// A module written like the saver's own fallback animation: it holds the
// window's DC, paces its frames by reading the clock in a busy loop, looks
// at its queue once a frame with PeekMessage, and ends the saver once the
// window is hidden.  Pixel (0, 0) counts its frames: RGB(low byte, high
// byte, 1).
#include <cstdlib>

#include "system16.h"

#define FRAME_MS 16

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    HDC hdc = GetDC(saver);
    DWORD last = timeGetTime();
    WORD frames = 0;
    MSG msg;
    while (IsWindowVisible(saver)) {
        while (timeGetTime() - last < FRAME_MS) {
        }
        last = timeGetTime();
        frames++;
        SetPixel(hdc, 0, 0, RGB(frames & 0xFF, frames >> 8, 1));
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    ReleaseDC(saver, hdc);
    PostMessage(saver, WM_COMMAND, 1025, 0);
    return 0;
}
