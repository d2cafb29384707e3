// A module that draws one frame and then crashes at its first timer tick.
#include <cstdlib>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    HDC hdc = GetDC(saver);
    RECT r;
    SetRect(&r, 0, 0, 32, 32);
    FillRect(hdc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ReleaseDC(saver, hdc);
    SetTimer(0, 0, 16, 0);
    MSG msg;
    GetMessage(&msg, 0, 0, 0);
    abort();
}
