// A module that shows on its saver's window what it was given: pixel (0, 0)
// is RGB(show command, 255 if the command line is " %d" of the window, 255
// if the window is visible); pixel (1, 0) is white when the window's rect is
// the whole screen; pixel (2, 0) is white when a window of its own is a
// window apart from the saver's; the client area's last pixel is
// RGB(1, 2, 3).  Then it waits for ever, answering its saver, and never
// ends the saver itself.
#include <cstdlib>

#include "system16.h"

static LRESULT CALLBACK OwnWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A hidden window of the module's own, as programs make for their timers.
static BOOL OwnWindowIsApart(HINSTANCE instance, HWND saver)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = OwnWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "EchoOwn";
    if (!RegisterClass(&wc))
        return FALSE;
    HWND own = CreateWindow("EchoOwn", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, 0);
    RECT r;
    GetClientRect(own, &r);
    return own && own != saver && IsWindow(own) && !IsWindowVisible(own) && r.right == 10 && IsWindowVisible(saver);
}

INT PASCAL TestModuleMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, INT show)
{
    HWND saver = (HWND)atoi(commandLine);
    char expected[20];
    wsprintf(expected, " %d", (INT)saver);
    RECT window, client;
    GetWindowRect(saver, &window);
    GetClientRect(saver, &client);
    BOOL wholeScreen = window.left == 0 && window.top == 0 && window.right == GetSystemMetrics(SM_CXSCREEN) &&
                       window.bottom == GetSystemMetrics(SM_CYSCREEN);

    HDC hdc = GetDC(saver);
    SetPixel(hdc, 0, 0, RGB(show, lstrcmp(expected, commandLine) == 0 ? 255 : 0, IsWindowVisible(saver) ? 255 : 0));
    SetPixel(hdc, 1, 0, wholeScreen ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SetPixel(hdc, 2, 0, OwnWindowIsApart(instance, saver) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SetPixel(hdc, client.right - 1, client.bottom - 1, RGB(1, 2, 3));
    ReleaseDC(saver, hdc);

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
    }
    return 0;
}
