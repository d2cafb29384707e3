// options_dialog.cpp - the options dialog of configure mode: password
// protection on or off, the change-password dialog, the About box, and the
// partner's logo.  Both OK and Cancel write the settings back; only OK
// takes the protection state that the dialog shows.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "saver/saver.h"
#include "resources/resource.h"

#define PARTNER_LOGO "vexal"
#define ABOUT_TEMPLATE "About"

// The logo's centre in dialog units, as fractions of the base units:
// (145 / 8, 135 / 16) of a base unit is (72.5, 67.5) dialog units.
#define LOGO_CENTRE_X8  145
#define LOGO_CENTRE_Y16 135

static INT     WorkingFlag;
static HWND    SetPasswordButton;
static HWND    OkButton;
static HBITMAP PartnerLogo;

INT PrepareConfigureDialog(HINSTANCE instance)
{
    (void)instance;
    return 1;
}

static void InitOptionsDialog(HWND dlg)
{
    LoadSaverTexts();
    ReadSaverSettings();
    WorkingFlag = ProtectionFlag;
    CheckDlgButton(dlg, ID_PROTECTED, (UINT)WorkingFlag);
    SetPasswordButton = GetDlgItem(dlg, ID_SET_PASSWORD);
    OkButton = GetDlgItem(dlg, IDOK);
    EnableWindow(SetPasswordButton, WorkingFlag != 0);
    PartnerLogo = LoadBitmap(GetWindowWord(dlg, GWW_HINSTANCE), PARTNER_LOGO);
}

static void PaintOptionsDialog(HWND dlg)
{
    PaintDialogLogo(dlg, PartnerLogo, LOGO_CENTRE_X8, LOGO_CENTRE_Y16);
}

static void ToggleProtection(HWND dlg)
{
    WorkingFlag ^= 1;    // only the lowest bit: a stray value read from the file stays visible
    CheckDlgButton(dlg, ID_PROTECTED, (UINT)WorkingFlag);
    EnableWindow(SetPasswordButton, WorkingFlag != 0);
}

static void OpenChangePassword(HWND dlg)
{
    FARPROC dialogProc = MakeProcInstance((DLGPROC)DLGCHANGEPASSWORD, SaverInstance);
    if (!dialogProc)
        return;
    DialogBox(SaverInstance, MAKEINTRESOURCE(DLG_CHANGE_PASSWORD), dlg, dialogProc);
    FreeProcInstance(dialogProc);
    SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)OkButton, 1L);    // the focus back on OK
}

static void OpenAbout(HWND dlg)
{
    FARPROC dialogProc = MakeProcInstance((DLGPROC)ABOUTPROC, SaverInstance);
    if (!dialogProc)
        return;
    DialogBox(SaverInstance, ABOUT_TEMPLATE, dlg, dialogProc);
    FreeProcInstance(dialogProc);
}

BOOL CALLBACK SCREENSAVERCONFIGUREDIALOG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG:
        InitOptionsDialog(dlg);
        return TRUE;

    case WM_PAINT:
        PaintOptionsDialog(dlg);
        return FALSE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            ProtectionFlag = WorkingFlag;
            WriteSaverSettings();
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            WriteSaverSettings();    // what was read when the dialog opened
            EndDialog(dlg, 0);
            return TRUE;
        case ID_PROTECTED:
            ToggleProtection(dlg);
            return FALSE;
        case ID_SET_PASSWORD:
            OpenChangePassword(dlg);
            return FALSE;
        case ID_ABOUT:
            OpenAbout(dlg);
            return FALSE;
        }
        return FALSE;

    case WM_DESTROY:
        if (PartnerLogo)
            DeleteObject(PartnerLogo);
        PartnerLogo = 0;
        return FALSE;
    }
    return FALSE;
}
