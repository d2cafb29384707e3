// password_prompt.cpp - the prompt a protected saver shows when it is woken.
// It asks once: the right password ends it with 1, a wrong one shows the
// incorrect-password notice and ends it with 0, as Cancel does.  While it
// waits it holds on to the activation and swallows the commands that would
// switch away from it or close it.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

BOOL NoticeOpen;

static char TypedPassword[PASSWORD_BUFFER];

static void InitPasswordPrompt(HWND dlg)
{
    RECT rect;

    SendDlgItemMessage(dlg, ID_PROMPT_ICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SetWindowText(dlg, PromptTitle);

    // Centred on the screen, whatever the template says.
    GetWindowRect(dlg, &rect);
    INT width = (INT)(rect.right - rect.left);
    INT height = (INT)(rect.bottom - rect.top);
    MoveWindow(dlg, (INT)(GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2),
               (INT)(GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2), width, height, FALSE);

    PostMessage(GetDlgItem(dlg, ID_PASSWORD_EDIT), EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    ShowWindow(dlg, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
}

static void ShowInvalidPasswordNotice(HWND dlg)
{
    HINSTANCE instance = GetWindowWord(dlg, GWW_HINSTANCE);

    NoticeOpen = TRUE;    // lets the prompt give up the activation to the notice
    FARPROC noticeProc = MakeProcInstance((DLGPROC)DLGINVALIDPASSWORD, instance);
    if (noticeProc) {
        DialogBox(instance, MAKEINTRESOURCE(DLG_INVALID_PASSWORD), dlg, noticeProc);
        FreeProcInstance(noticeProc);
    }
    NoticeOpen = FALSE;
}

static BOOL CancelPasswordPrompt(HWND dlg)
{
    GetSystemMenu(dlg, TRUE);
    EndDialog(dlg, 0);
    return FALSE;
}

// The typed password is a secret: none of it stays in memory once it has
// been compared, not even scrambled.
static void ClearTypedPassword(void)
{
    for (INT i = 0; i < PASSWORD_BUFFER; i++)
        TypedPassword[i] = '\0';
}

static BOOL CheckPasswordPrompt(HWND dlg)
{
    GetDlgItemText(dlg, ID_PASSWORD_EDIT, TypedPassword, PASSWORD_BUFFER);
    BOOL correct = TestTypedPassword(TypedPassword);
    ClearTypedPassword();
    if (correct) {
        EndDialog(dlg, 1);
        return TRUE;
    }
    ShowInvalidPasswordNotice(dlg);
    return CancelPasswordPrompt(dlg);    // one try per prompt
}

static BOOL PromptSysCommand(WPARAM command)
{
    switch (command) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
        return !NoticeOpen;
    case SC_CLOSE:
    case SC_TASKLIST:
    case SC_HOTKEY:
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK DLGGETPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG:
        InitPasswordPrompt(dlg);
        return TRUE;    // the focus goes to the password edit

    case WM_COMMAND:
        if (wParam == IDOK)
            return CheckPasswordPrompt(dlg);
        if (wParam == IDCANCEL)
            return CancelPasswordPrompt(dlg);
        return FALSE;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // Keep the activation unless the notice is taking it.
        return wParam == 0 && !NoticeOpen;

    case WM_SYSCOMMAND:
        return PromptSysCommand(wParam);
    }
    return FALSE;
}
