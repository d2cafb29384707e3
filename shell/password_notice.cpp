// password_notice.cpp - the notice after a wrong password.  Any command
// ends it; until then it holds the activation as the prompt does.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

BOOL NoticeEnding;

BOOL CALLBACK DLGINVALIDPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG:
        NoticeEnding = FALSE;
        SendDlgItemMessage(dlg, ID_NOTICE_ICON, STM_SETICON, LoadIcon(0, IDI_HAND), 0);
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetWindowText(dlg, PromptTitle);
        return TRUE;    // the focus goes to OK

    case WM_COMMAND:
        // OK, Enter, Escape and Close all end it.
        NoticeEnding = TRUE;
        EndDialog(dlg, 1);
        return TRUE;

    case WM_NCACTIVATE:
        return wParam == 0 && !NoticeEnding;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;    // Close included: it ends the notice like OK
    }
    return FALSE;
}
