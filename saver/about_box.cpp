// about_box.cpp - the About box: the product line, the maker's lines and
// the maker's logo.
#include "system16.h"
#include "shell/exports.h"
#include "saver/saver.h"

#define MAKER_LOGO "torvlogo"

// (146 / 8, 51 / 16) of a base unit is (73, 25.5) dialog units.
#define LOGO_CENTRE_X8  146
#define LOGO_CENTRE_Y16 51

static HBITMAP MakerLogo;

static void PaintAboutBox(HWND dlg)
{
    PaintDialogLogo(dlg, MakerLogo, LOGO_CENTRE_X8, LOGO_CENTRE_Y16);
}

BOOL CALLBACK ABOUTPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        MakerLogo = LoadBitmap(GetWindowWord(dlg, GWW_HINSTANCE), MAKER_LOGO);
        return TRUE;

    case WM_PAINT:
        PaintAboutBox(dlg);
        return TRUE;

    case WM_COMMAND:
        // OK, Escape and Close; a notification from a button is no click.
        if ((wParam == IDOK || wParam == IDCANCEL) && HIWORD(lParam) == 0)
            EndDialog(dlg, (INT)wParam);
        return TRUE;

    case WM_DESTROY:
        if (MakerLogo)
            DeleteObject(MakerLogo);
        MakerLogo = 0;
        return TRUE;
    }
    return FALSE;
}
