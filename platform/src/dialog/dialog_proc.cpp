// dialog_proc.cpp - the window procedure of the standard dialog class: it
// calls the program's dialog procedure and, when that returns FALSE, gives
// the message the dialog's default handling.
#include "../user/metrics.h"
#include "../user/system_menu.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

// Messages whose answer is the dialog procedure's own result rather than
// the message result it leaves in the window.
bool AnswersDirectly(UINT msg) {
    // For these two the return value itself has a meaning: a brush, or whether the focus is to be
    // set.
    switch (msg) {
    case WM_CTLCOLOR:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

HWND ValidChild(HWND dialog, HWND control) {
    return (control && IsWindow(control) && IsChild(dialog, control)) ? control : 0;
}

// The saved control may have been destroyed or moved elsewhere since; then the first tab stop
// takes its place. With neither, the focus stays as it is.
void RestoreFocus(HWND hwnd, DialogState* s) {
    HWND target = ValidChild(hwnd, s->focusSave);
    if (!target) target = GetNextDlgTabItem(hwnd, 0, FALSE);
    if (target) SetDialogFocus(hwnd, target);
}

LRESULT DefaultHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DialogState* s) {
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC hdc = HDC(wParam);
        // The dialog sends itself the colour message, so the program's procedure can choose the
        // background; if it declines, the case below answers.
        HBRUSH brush = HBRUSH(SendMessage(hwnd, WM_CTLCOLOR, wParam, MAKELONG(hwnd, kCtlColorDialog)));
        if (!brush) brush = user::SysColorBrush(COLOR_WINDOW);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, brush);
        return 1;
    }
    case WM_CTLCOLOR:
        SetTextColor(HDC(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(HDC(wParam), GetSysColor(COLOR_WINDOW));
        return LRESULT(user::SysColorBrush(COLOR_WINDOW));
    case WM_CLOSE: {
        // Closing a dialog is its Cancel: the dialog decides what that does.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of it, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE && !user::SysCommandEnabled(hwnd, SC_CLOSE)) return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam means wParam is the control to go to. Otherwise wParam
        // gives the direction, nonzero for the previous tab stop.
        HWND target = LOWORD(lParam) ? HWND(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (ValidChild(hwnd, target)) SetDialogFocus(hwnd, target);
        return 0;
    }
    case DM_GETDEFID:
        return (s && s->defId) ? MAKELONG(s->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (s) {
            s->defId = WORD(wParam);
            UpdateDefaultLook(hwnd, GetFocus());
        }
        return TRUE;
    case WM_SETFOCUS:
        // The dialog window passes the focus on to a control, where the keys are of use.
        if (s) RestoreFocus(hwnd, s);
        return 0;
    case WM_ACTIVATE: {
        if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = ValidChild(hwnd, GetFocus())) s->focusSave = focus;
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
        // The default handling comes first because it may move the focus. The focus is restored
        // after it if it is not on a control by then.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (!ValidChild(hwnd, GetFocus())) RestoreFocus(hwnd, s);
        return r;
    }
    case WM_SETFONT:
        if (s) s->font = HFONT(wParam);
        return 0;
    case WM_GETFONT:
        return s ? LRESULT(s->font) : 0;
    case WM_NCDESTROY:
        // This can free the state, so s must not be used after it.
        ForgetDialog(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState* s = FindDialog(hwnd);
    // The first message of a new dialog finds no state in the table and takes the pending one,
    // before the program's procedure is called.
    if (!s) s = AdoptPendingDialog(hwnd);
    if (s && s->destroyed) s = nullptr;
    // The message comes before the window appears, so the screen still shows what lies under it.
    if (msg == WM_SHOWWINDOW && wParam && s) SaveBitsUnder(hwnd);
    DLGPROC proc = s ? (s->hostProc ? s->hostProc : DialogProcOf(s->proc)) : nullptr;
    if (proc) {
        // Cleared so that a procedure that returns TRUE without setting a result answers 0, not
        // the result of an earlier message.
        SetWindowLong(hwnd, kMsgResultOffset, 0);
        BOOL handled = proc(hwnd, msg, wParam, lParam);
        // Runs whatever the procedure returned, or the state would stay in the table after its
        // window is gone.
        if (msg == WM_NCDESTROY) return DefaultHandling(hwnd, msg, wParam, lParam, FindDialog(hwnd));
        if (!IsWindow(hwnd)) return handled;
        if (AnswersDirectly(msg)) {
            if (handled || msg == WM_INITDIALOG) return LRESULT(WORD(handled));
        } else if (handled) {
            return GetWindowLong(hwnd, kMsgResultOffset);
        }
        // The procedure may have ended, destroyed or changed the dialog, so the state is looked up
        // again before the default handling uses it.
        s = FindDialog(hwnd);
    } else if (msg == WM_INITDIALOG) {
        return TRUE;    // no procedure: the focus goes to the first tab stop
    }
    return DefaultHandling(hwnd, msg, wParam, lParam, s);
}

}  // namespace plat::dialog
