// A module that repaints the whole window in a new colour as fast as it
// can, for ever, never waiting for a frame.
#include <cstdlib>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    RECT r;
    GetClientRect(saver, &r);
    for (DWORD shade = 0;; shade++) {
        HDC hdc = GetDC(saver);
        HBRUSH brush = CreateSolidBrush(RGB(shade & 0xFF, (shade >> 8) & 0xFF, 0x40));
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(saver, hdc);
    }
}
