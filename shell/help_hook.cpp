// help_hook.cpp - F1 in any modal dialog of the program becomes the
// registered help message, posted to the dialog's top-level window.  Only
// the change-password dialog answers it; elsewhere F1 is simply consumed.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"

// The first window up the parent chain that is not a child window.
static HWND HelpTargetOf(HWND hwnd)
{
    while (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetWindowWord(hwnd, GWW_HWNDPARENT);
        if (!parent)
            break;
        hwnd = parent;
    }
    return hwnd;
}

LRESULT CALLBACK HELPMESSAGEFILTERHOOKFUNCTION(INT code, WPARAM wParam, LPARAM lParam)
{
    if (code < 0)
        return (LRESULT)DefHookProc(code, wParam, lParam, &NextHook);
    if (code != MSGF_DIALOGBOX)
        return 0;    // menus and other loops: not ours, and not passed on

    LPMSG msg = (LPMSG)FarPointer((DWORD)lParam);
    if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_F1)
        return (LRESULT)DefHookProc(code, wParam, lParam, &NextHook);
    if (msg->hwnd)
        PostMessage(HelpTargetOf(msg->hwnd), HelpMessage, 0, 0);
    return 1;
}
