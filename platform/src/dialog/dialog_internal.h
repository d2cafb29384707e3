// dialog_internal.h - what the files of the dialog part share: the dialog
// state table, the control classes and the drawing helpers they all use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../include/system16.h"
#include "../internal/surface.h"
#include "../user/layout.h"
#include "../user/system_draw.h"

namespace plat::kernel {
struct DialogTemplate;
}

namespace plat::dialog {

// The system's drawing, which the controls share with the frames and menus.
using user::DrawBevel;
using user::DrawPrefixed;
using user::FillSolid;
using user::MeasurePrefixed;
using user::MeasurePrefixedWidth;
using user::MnemonicOf;
using user::TextLineHeight;
using user::WindowText;

// Class names of the standard controls and of the dialog class.
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kButtonClass = "BUTTON";
inline constexpr const char* kStaticClass = "STATIC";
inline constexpr const char* kEditClass = "EDIT";

// WM_CTLCOLOR's kinds (high word of lParam).
inline constexpr WORD kCtlColorMsgBox = 0;
inline constexpr WORD kCtlColorEdit = 1;
inline constexpr WORD kCtlColorButton = 3;
inline constexpr WORD kCtlColorDialog = 4;
inline constexpr WORD kCtlColorStatic = 6;

// The window long of a dialog where its procedure leaves a message result.
inline constexpr INT kMsgResultOffset = 0;

// Registers the dialog and control classes if this session has not yet.
bool EnsureClasses();

// --- dialogs (dialog_box.cpp) ----------------------------------------------
struct DialogState {
    HWND hwnd = 0;
    FARPROC proc = 0;              // the program's dialog procedure (may be 0)
    DLGPROC hostProc = nullptr;    // or one of the system's own (message boxes)
    HFONT font = 0;                // 0: the system font
    SIZE baseUnits{8, 16};         // pixels per 4 horizontal / 8 vertical dialog units
    WORD defId = 0;                // 0: none
    HWND focusSave = 0;            // the control to give the focus back to
    std::vector<HWND> controls;    // in template order
    bool modal = false;
    bool ended = false;
    bool destroyed = false;        // the window is gone; a modal loop still holds the result
    INT result = 0;
    // What the screen showed under the dialog when it was shown, put back
    // when it goes: the windows under it need not paint it again.
    Rect savedWindow, savedRect;   // the window then, and the part of it on the screen
    std::vector<uint32_t> savedPixels;
};

void SaveBitsUnder(HWND dialog);
void RestoreBitsUnder(HWND dialog);

// Creates a dialog from a template (in dialog units, or pixels); 0 on failure.
HWND CreateDialogFrom(const ::plat::kernel::DialogTemplate& t, HINSTANCE instance, HWND owner, FARPROC proc,
                      LPARAM init, bool pixels, bool modal, DLGPROC hostProc = nullptr);
DialogState* AdoptPendingDialog(HWND hwnd);
SIZE DialogBaseUnitsOf(HWND hwnd);
bool IsClassName(const std::string& name, const char* className);

DialogState* FindDialog(HWND hwnd);
void ForgetDialog(HWND hwnd);
// The dialog whose child (at any depth) hwnd is, or hwnd itself when it is a dialog.
DialogState* DialogOf(HWND hwnd);
// Runs a modal loop until the dialog ends; returns its result.
INT RunModalLoop(HWND dialog, HWND owner);
// Turns a FARPROC into the procedure it stands for.
DLGPROC DialogProcOf(FARPROC proc);

// --- the standard dialog procedure (dialog_proc.cpp) -----------------------
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- focus and keys (dialog_keys.cpp) --------------------------------------
// Children of a dialog in tab order (template order, then any others).
std::vector<HWND> DialogChildren(HWND dialog);
// Moves the focus to a control as the dialog manager does: selects all of
// an edit, and lets the default push button follow the focus.
void SetDialogFocus(HWND dialog, HWND control);
// Makes the push-button look follow the focus (a focused push button looks
// default; otherwise the dialog's default button does).
void UpdateDefaultLook(HWND dialog, HWND focus);
// Sends BN_CLICKED-style command for the default button (Enter).
void PressDefault(HWND dialog);

// --- controls --------------------------------------------------------------
LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsClass(HWND hwnd, const char* className);
bool IsPushButton(HWND hwnd);
bool IsGroupBox(HWND hwnd);
// Button checked state, default look, for the windows dump.
bool ButtonInfo(HWND hwnd, int* checked, bool* isDefault);
bool EditIsPassword(HWND hwnd);
// Sends WM_COMMAND (id, MAKELONG(hwnd, code)) to the control's parent.
void NotifyParent(HWND control, WORD code);
// Clicks a button as a mouse click would (checks an automatic box first).
void ClickButton(HWND button);

// --- drawing helpers (control_paint.cpp) -----------------------------------
// Asks the parent for the control's colours (WM_CTLCOLOR); returns the brush.
HBRUSH ControlColors(HWND control, HDC hdc, WORD kind);
void DrawFocusDots(HDC hdc, const RECT& r);
// Breaks text into lines no wider than width (at line feeds and between words).
std::vector<std::string> WrapText(HDC hdc, const std::string& text, int width, bool prefix);
// Draws text in r: align 0 left, 1 centre, 2 right; wrapped or one line.
void DrawWrapped(HDC hdc, const RECT& r, const std::string& text, int align, INT sysColor, bool prefix,
                 bool wrap);
SIZE MeasureWrapped(HDC hdc, const std::string& text, int width);
// The control's font (WM_GETFONT), selected into hdc; returns the previous.
HFONT SelectControlFont(HWND hwnd, HDC hdc);

// --- icons (icons.cpp) -----------------------------------------------------
bool IconSize(HICON icon, SIZE* size);

}  // namespace plat::dialog
