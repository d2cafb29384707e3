// change_password.cpp - sets, changes or clears the password all savers
// share.  With a password stored the old one must be typed first before
// the new fields open; with none stored OK opens once a new one is typed.
// The new password is typed twice and must match, letter case aside.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

#define HELP_TOPIC_PASSWORD 9000

BOOL HelpStarted;

// Read once when the dialog opens; the enabling rules and the old-password
// test use it until the dialog ends.
static char StoredPassword[PASSWORD_BUFFER];

static HWND OldEdit, NewEdit, RetypeEdit, OkButton;
static HWND OldLabel, NewLabel, RetypeLabel;

static char OldText[PASSWORD_BUFFER];
static char NewText[PASSWORD_BUFFER];
static char RetypeText[PASSWORD_BUFFER];
static char EditText[PASSWORD_BUFFER];

static void ForgetTypedTexts(void)
{
    for (INT i = 0; i < PASSWORD_BUFFER; i++)
        OldText[i] = NewText[i] = RetypeText[i] = EditText[i] = '\0';
}

// The edit's text is copied out only to see whether anything is typed;
// it is a password in the clear, so none of it outlives the look.
static void ForgetEditText(void)
{
    for (INT i = 0; i < PASSWORD_BUFFER; i++)
        EditText[i] = '\0';
}

static void EnableNewFields(BOOL enable)
{
    EnableWindow(NewEdit, enable);
    EnableWindow(NewLabel, enable);
    EnableWindow(RetypeEdit, enable);
    EnableWindow(RetypeLabel, enable);
}

static void InitChangePassword(HWND dlg)
{
    OldEdit     = GetDlgItem(dlg, ID_OLD_EDIT);
    NewEdit     = GetDlgItem(dlg, ID_NEW_EDIT);
    RetypeEdit  = GetDlgItem(dlg, ID_RETYPE_EDIT);
    OkButton    = GetDlgItem(dlg, IDOK);
    OldLabel    = GetDlgItem(dlg, ID_OLD_LABEL);
    NewLabel    = GetDlgItem(dlg, ID_NEW_LABEL);
    RetypeLabel = GetDlgItem(dlg, ID_RETYPE_LABEL);

    PostMessage(OldEdit, EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    PostMessage(NewEdit, EM_LIMITTEXT, PASSWORD_LIMIT, 0);
    PostMessage(RetypeEdit, EM_LIMITTEXT, PASSWORD_LIMIT, 0);

    ReadStoredPassword(StoredPassword);
    if (StoredPassword[0]) {
        EnableNewFields(FALSE);
        SetFocus(OldEdit);
    } else {
        EnableWindow(OldEdit, FALSE);
        EnableWindow(OldLabel, FALSE);
        SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
        EnableWindow(OkButton, FALSE);
        SetFocus(NewEdit);
    }
}

// Runs for every notification of the edit, not only changes.
static void OldPasswordEdited(HWND dlg)
{
    GetDlgItemText(dlg, ID_OLD_EDIT, EditText, PASSWORD_BUFFER);
    EnableNewFields(EditText[0] != '\0');
    ForgetEditText();
}

static void NewPasswordEdited(HWND dlg)
{
    GetDlgItemText(dlg, ID_NEW_EDIT, EditText, PASSWORD_BUFFER);
    BOOL typed = EditText[0] != '\0';
    ForgetEditText();
    if (StoredPassword[0]) {
        EnableWindow(OkButton, TRUE);
        return;
    }
    SendMessage(dlg, DM_SETDEFID, typed ? IDOK : IDCANCEL, 0);
    EnableWindow(OkButton, typed);
}

static void QuitHelpIfStarted(HWND dlg)
{
    if (HelpStarted)
        WinHelp(dlg, HelpFileName, HELP_QUIT, 0);
}

static BOOL ChangePasswordOk(HWND dlg)
{
    GetDlgItemText(dlg, ID_OLD_EDIT, OldText, PASSWORD_BUFFER);
    ScramblePassword(OldText);
    GetDlgItemText(dlg, ID_NEW_EDIT, NewText, PASSWORD_BUFFER);
    GetDlgItemText(dlg, ID_RETYPE_EDIT, RetypeText, PASSWORD_BUFFER);

    if (StoredPassword[0] && lstrcmpi(OldText, StoredPassword) != 0) {
        ForgetTypedTexts();
        MessageBox(dlg, WrongOldPasswordText, ChangePasswordCaption, MB_OK | MB_ICONHAND);
        SetDlgItemText(dlg, ID_NEW_EDIT, "");
        SetDlgItemText(dlg, ID_RETYPE_EDIT, "");
        SetDlgItemText(dlg, ID_OLD_EDIT, "");
        SetFocus(OldEdit);
        return FALSE;
    }
    if (lstrcmpi(NewText, RetypeText) != 0) {
        ForgetTypedTexts();
        MessageBox(dlg, MismatchText, ChangePasswordCaption, MB_OK | MB_ICONHAND);
        SetDlgItemText(dlg, ID_NEW_EDIT, "");
        SetDlgItemText(dlg, ID_RETYPE_EDIT, "");
        SetFocus(NewEdit);
        return FALSE;
    }

    // The dialog only ends once the new password is really stored: a write
    // that fails is said so, and the dialog stays open for another try.
    BOOL written = WriteNewPassword(NewText);
    ForgetTypedTexts();
    if (!written) {
        MessageBox(dlg, PasswordWriteFailedText, ChangePasswordCaption, MB_OK | MB_ICONHAND);
        SetFocus(NewEdit);
        return FALSE;
    }
    EndDialog(dlg, 1);
    QuitHelpIfStarted(dlg);
    return TRUE;
}

static void StartPasswordHelp(HWND dlg)
{
    HelpStarted = WinHelp(dlg, HelpFileName, HELP_CONTEXT, HELP_TOPIC_PASSWORD);
    if (!HelpStarted)
        MessageBox(dlg, NoHelpMemoryText, PromptTitle, MB_OK);
}

BOOL CALLBACK DLGCHANGEPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // A registered number, so it can't be a case label below.
    if (HelpMessage && msg == HelpMessage) {
        StartPasswordHelp(dlg);
        return FALSE;
    }

    switch (msg) {
    case WM_INITDIALOG:
        InitChangePassword(dlg);
        return FALSE;    // the focus is placed already

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            return ChangePasswordOk(dlg);
        case IDCANCEL:
            EndDialog(dlg, 0);
            QuitHelpIfStarted(dlg);
            return FALSE;
        case ID_OLD_EDIT:
            OldPasswordEdited(dlg);
            return FALSE;
        case ID_NEW_EDIT:
            NewPasswordEdited(dlg);
            return FALSE;
        case ID_HELP_COMMAND:
            StartPasswordHelp(dlg);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
