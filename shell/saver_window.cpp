// saver_window.cpp - the full-screen saver window: its class and the one
// window that covers the screen in saver mode.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

#define SAVER_CLASS_NAME "WindowsScreenSaverClass"
#define SAVER_CLASS_STYLE (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS)

BOOL CreateSaverWindow(HINSTANCE instance, HINSTANCE previous)
{
    WNDCLASS wc;

    // Only one saver runs, whatever mode the other copy is in.
    if (previous)
        return FALSE;

    wc.style         = SAVER_CLASS_STYLE;
    wc.lpfnWndProc   = SCREENSAVERPROC;
    wc.cbClsExtra    = 0;
    wc.cbWndExtra    = 0;
    wc.hInstance     = instance;
    wc.hIcon         = LoadIcon(instance, MAKEINTRESOURCE(IDI_SAVER));
    wc.hCursor       = 0;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName  = 0;
    wc.lpszClassName = SAVER_CLASS_NAME;
    if (!RegisterClass(&wc))
        return FALSE;

    // WM_CREATE arrives inside this call, before SaverWindow is set.
    SaverWindow = CreateWindowEx(WS_EX_TOPMOST, SAVER_CLASS_NAME, "", WS_POPUP | WS_VISIBLE,
                                 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 0, 0, instance, 0);
    return SaverWindow != 0;
}
