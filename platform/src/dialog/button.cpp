// button.cpp - the BUTTON class: push buttons (the default one with its
// heavier frame), check boxes, radio buttons and group boxes.

#include "../user/metrics.h"
#include "../user/window_table.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

// Implements all kinds of button in one window procedure, with a ButtonState per window held in
// the table that Buttons returns. The low four bits of the window style choose the kind, and they
// are read afresh each time because BM_SETSTYLE can change them. Mouse and space bar first only
// change how the button looks, through Press; letting go runs ClickButton, which updates the check
// marks and then tells the parent. State changes merely invalidate the window, and the drawing
// happens in Paint on WM_PAINT.
constexpr int kBoxSize = 12;         // check box and radio button mark, pixels
constexpr int kTextGap = 4;          // between the mark and the text
constexpr int kGroupTextIndent = 8;  // group box title from its left edge
// These bits sit above the check value, which takes at most the lowest two, so BM_GETSTATE can
// return all of them in one number.
constexpr UINT kStatePressed = 0x0004;
constexpr UINT kStateFocus = 0x0008;

// pressed is only the look, while tracking and spaceDown record what holds the button. When the
// mouse is dragged off a held button, pressed turns false and tracking stays true, so coming back
// pushes it in again.
struct ButtonState {
    UINT checked = 0;       // 0, 1, 2
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the mouse holds it
    bool spaceDown = false; // the space bar holds it
    bool focused = false;
    HFONT font = 0;
};

user::WindowTable<ButtonState>& Buttons() {
    static user::WindowTable<ButtonState> buttons;
    return buttons;
}

// The kinds are consecutive numbers, not flags, so the masked value must be compared whole and not
// tested bit by bit.
DWORD KindOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }

bool IsCheckKind(DWORD k) {
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}
bool IsRadioKind(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsPushKind(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Cuts the value to the highest one the kind allows: 2 stays 2 on a three-state box but becomes 1
// on a check box or radio button. An unchanged value causes no redraw.
void SetChecked(HWND hwnd, ButtonState& b, UINT value) {
    DWORD k = KindOf(hwnd);
    UINT top = (k == BS_3STATE || k == BS_AUTO3STATE) ? 2 : 1;
    UINT v = value > top ? top : value;   // any other nonzero value marks a two-state box
    if (b.checked == v) return;
    b.checked = v;
    Redraw(hwnd);
}

void PaintPushButton(HWND hwnd, HDC hdc, const ButtonState& b, const RECT& rc) {
    // The whole area gets the parent's colour first, because the frame leaves out the four corner
    // pixels and that colour has to show there.
    HBRUSH around = ControlColors(hwnd, hdc, kCtlColorButton);
    FillRect(hdc, &rc, around);
    bool isDefault = KindOf(hwnd) == BS_DEFPUSHBUTTON;
    int w = rc.right, h = rc.bottom;
    // Too small to hold the frame and a face.
    if (w < 4 || h < 4) return;
    // The black frame, its corners cut off so that the button looks rounded.
    FillSolid(hdc, 1, 0, w - 1, 1, COLOR_WINDOWFRAME);
    FillSolid(hdc, 1, h - 1, w - 1, h, COLOR_WINDOWFRAME);
    FillSolid(hdc, 0, 1, 1, h - 1, COLOR_WINDOWFRAME);
    FillSolid(hdc, w - 1, 1, w, h - 1, COLOR_WINDOWFRAME);
    RECT face{1, 1, INT(w - 1), INT(h - 1)};
    // The default button gets a second ring inside the first. The face shrinks by the same pixel,
    // otherwise filling it would cover the ring again.
    if (isDefault) {
        FillSolid(hdc, 1, 1, w - 1, 2, COLOR_WINDOWFRAME);
        FillSolid(hdc, 1, h - 2, w - 1, h - 1, COLOR_WINDOWFRAME);
        FillSolid(hdc, 1, 1, 2, h - 1, COLOR_WINDOWFRAME);
        FillSolid(hdc, w - 2, 1, w - 1, h - 1, COLOR_WINDOWFRAME);
        InflateRect(&face, -1, -1);
    }
    FillRect(hdc, &face, user::SysColorBrush(COLOR_BTNFACE));
    int shift = 0;
    if (b.pressed) {
        FillSolid(hdc, face.left, face.top, face.right, face.top + 1, COLOR_BTNSHADOW);
        FillSolid(hdc, face.left, face.top, face.left + 1, face.bottom, COLOR_BTNSHADOW);
        shift = 2;
    } else {
        DrawBevel(hdc, face, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, 2);
    }
    std::string text = WindowText(hwnd);
    SIZE size = MeasurePrefixed(hdc, text.c_str());
    // shift is halved here, so a pressed button's text moves one pixel right and down: in a button
    // 80 wide with text 30 wide, x goes from 25 to 26.
    int x = (w - size.cx) / 2 + shift / 2, y = (h - size.cy) / 2 + shift / 2;
    INT color = IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (!text.empty()) DrawPrefixed(hdc, x, y, text.c_str(), color, true);
    if (b.focused) {
        RECT focus{INT(x - 2), INT(y - 1), INT(x + size.cx + 2), INT(y + size.cy + 1)};
        // Text wider than the button would push the dots over the frame, so they are kept to the
        // face.
        IntersectRect(&focus, &focus, &face);
        DrawFocusDots(hdc, focus);
    }
}

void PaintCheckMark(HDC hdc, int x, int y, const ButtonState& b, bool radio) {
    RECT box{INT(x), INT(y), INT(x + kBoxSize), INT(y + kBoxSize)};
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    if (!radio) {
        // The third state shows as a box filled with the button colour, without an X.
        FillRect(hdc, &box, user::SysColorBrush(b.checked == 2 ? COLOR_BTNFACE : COLOR_WINDOW));
        FrameRect(hdc, &box, user::SysColorBrush(COLOR_WINDOWFRAME));
        if (b.pressed) {
            RECT inner = box;
            InflateRect(&inner, -1, -1);
            FrameRect(hdc, &inner, user::SysColorBrush(COLOR_WINDOWFRAME));
        }
        if (b.checked == 1) {
            // With a box of 12, i runs from 2 to 9, which keeps the X off the frame and the
            // pressed ring.
            for (int i = 2; i < kBoxSize - 2; ++i) {   // an X from corner to corner
                SetPixel(hdc, x + i, y + i, ink);
                SetPixel(hdc, x + kBoxSize - 1 - i, y + i, ink);
            }
        }
        return;
    }
    // A circle: the pixels whose distance from the centre is near the radius.
    int r2out = 36, r2in = 20;   // radius 6 and about 4.5, in squared half-pixels below
    for (int py = 0; py < kBoxSize; ++py) {
        for (int px = 0; px < kBoxSize; ++px) {
            // Measures from the centre, which lies between pixels 5 and 6, in half pixels so that
            // the numbers stay whole; dividing by 4 gives squared pixels. In row 5, pixel 0 gives
            // 122 / 4 = 30 and is ink, and pixel 2 gives 50 / 4 = 12 and is background. The corner
            // gives 60 and is left alone.
            int dx = 2 * px + 1 - kBoxSize, dy = 2 * py + 1 - kBoxSize;
            int d2 = (dx * dx + dy * dy) / 4;
            if (d2 < r2in) SetPixel(hdc, x + px, y + py, GetSysColor(COLOR_WINDOW));
            else if (d2 < r2out) SetPixel(hdc, x + px, y + py, ink);
            // Drawn over the background just set; the limit of 6 makes the dot of a checked radio
            // button the middle 4 by 4 pixels.
            if (b.checked && d2 < 6) SetPixel(hdc, x + px, y + py, ink);
        }
    }
}

void PaintCheckButton(HWND hwnd, HDC hdc, const ButtonState& b, const RECT& rc, bool radio) {
    HBRUSH background = ControlColors(hwnd, hdc, kCtlColorButton);
    FillRect(hdc, &rc, background);
    // Mark and text are centred separately on the control's height: a control 20 high puts the
    // mark at 4.
    int boxY = (rc.bottom - kBoxSize) / 2;
    PaintCheckMark(hdc, 0, boxY, b, radio);
    std::string text = WindowText(hwnd);
    SIZE size = MeasurePrefixed(hdc, text.c_str());
    int x = kBoxSize + kTextGap, y = (rc.bottom - size.cy) / 2;
    INT color = IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    if (!text.empty()) DrawPrefixed(hdc, x, y, text.c_str(), color, true);
    if (b.focused) {
        RECT focus{INT(x - 1), INT(y), INT(x + size.cx + 1), INT(y + size.cy)};
        IntersectRect(&focus, &focus, &rc);
        DrawFocusDots(hdc, focus);
    }
}

void PaintGroupBox(HWND hwnd, HDC hdc, const RECT& rc) {
    HBRUSH background = ControlColors(hwnd, hdc, kCtlColorButton);
    std::string text = WindowText(hwnd);
    SIZE size = MeasurePrefixed(hdc, text.c_str());
    // The top line runs through the middle of the title: a title 16 high puts it at 8.
    int top = size.cy / 2;
    // The controls inside lie above the box and clip it, so filling its
    // inside covers only what shows between them.
    FillRect(hdc, &rc, background);
    FillSolid(hdc, rc.left, top, rc.right, top + 1, COLOR_WINDOWFRAME);
    FillSolid(hdc, rc.left, rc.bottom - 1, rc.right, rc.bottom, COLOR_WINDOWFRAME);
    FillSolid(hdc, rc.left, top, rc.left + 1, rc.bottom, COLOR_WINDOWFRAME);
    FillSolid(hdc, rc.right - 1, top, rc.right, rc.bottom, COLOR_WINDOWFRAME);
    if (text.empty()) return;
    // Clears a gap in the top line, two pixels wider than the title on each side. This must follow
    // the frame and come before the text.
    RECT title{INT(kGroupTextIndent - 2), 0, INT(kGroupTextIndent + size.cx + 2), INT(size.cy)};
    FillRect(hdc, &title, background);
    INT color = IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    DrawPrefixed(hdc, kGroupTextIndent, 0, text.c_str(), color, true);
}

void Paint(HWND hwnd, ButtonState& b) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    // The font has to be selected before any of the painters run, since they place the text by its
    // measured size. The old one goes back before EndPaint gives up the device context.
    HFONT old = SelectControlFont(hwnd, hdc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD k = KindOf(hwnd);
    if (k == BS_GROUPBOX) PaintGroupBox(hwnd, hdc, rc);
    else if (IsCheckKind(k)) PaintCheckButton(hwnd, hdc, b, rc, false);
    else if (IsRadioKind(k)) PaintCheckButton(hwnd, hdc, b, rc, true);
    else PaintPushButton(hwnd, hdc, b, rc);
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// Changes only the look and never notifies the parent, so it also serves for cancelling a press.
void Press(HWND hwnd, ButtonState& b, bool pressed) {
    if (b.pressed == pressed) return;
    b.pressed = pressed;
    Redraw(hwnd);
}

void TakeFocus(HWND hwnd) {
    if (GetFocus() == hwnd) return;
    // Inside a dialog the focus goes through SetDialogFocus, so that the dialog code takes part in
    // the change; elsewhere it is set directly.
    if (DialogState* d = DialogOf(GetParent(hwnd))) SetDialogFocus(d->hwnd, hwnd);
    else SetFocus(hwnd);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // While the mouse is captured the coordinates can be negative, so each word is read as signed:
    // 0xFFFB means -5, not 65531.
    POINT pt{INT(int16_t(LOWORD(lParam))), INT(int16_t(HIWORD(lParam)))};
    return PtInRect(&rc, pt);
}

// Tells the dialog code how to treat the control. A group box answers as static, since it takes
// neither clicks nor keys.
UINT DlgCodeOf(DWORD k) {
    if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (k == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadioKind(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (k == BS_GROUPBOX) return DLGC_STATIC;
    return DLGC_BUTTON;
}

}  // namespace

// Compares without regard to case. A null window, or one whose class name can't be read, belongs
// to no class.
bool IsClass(HWND hwnd, const char* className) {
    char name[64];
    if (!hwnd || GetClassName(hwnd, name, sizeof name) <= 0) return false;
    return lstrcmpi(name, className) == 0;
}

bool IsPushButton(HWND hwnd) { return IsClass(hwnd, kButtonClass) && IsPushKind(KindOf(hwnd)); }

bool ButtonInfo(HWND hwnd, int* checked, bool* isDefault) {
    auto it = Buttons().find(hwnd);
    // A button with no entry in the table still counts as a button and reads as unchecked. For
    // other windows the outputs are left untouched.
    if (it == Buttons().end() && !IsClass(hwnd, kButtonClass)) return false;
    *checked = it == Buttons().end() ? 0 : int(it->second.checked);
    *isDefault = KindOf(hwnd) == BS_DEFPUSHBUTTON;
    return true;
}

void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // The handle goes in the low word and the code in the high word, the 16-bit layout of
    // WM_COMMAND. SendMessage returns only after the parent has handled it.
    SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(control)), MAKELONG(control, code));
}

// Only the automatic kinds change their own mark; the others leave that to the parent. The mark
// changes before the notification, so a parent that asks for it in its handler gets the new value.
void ClickButton(HWND hwnd) {
    DWORD k = KindOf(hwnd);
    ButtonState& b = Buttons()[hwnd];
    if (k == BS_AUTOCHECKBOX) SetChecked(hwnd, b, b.checked ? 0 : 1);
    // Goes round 0, 1, 2 and back to 0.
    if (k == BS_AUTO3STATE) SetChecked(hwnd, b, (b.checked + 1) % 3);
    if (k == BS_AUTORADIOBUTTON) {
        // Checks this one and clears the others of its group.
        HWND parent = GetParent(hwnd);
        HWND first = hwnd;
        if (parent) {
            // The group's items come round in a ring, so the walk ends on returning to this
            // button, or when there is no next item. Other controls in the group are passed over.
            for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd;
                 c = GetNextDlgGroupItem(parent, c, FALSE)) {
                if (c == first) break;
                if (IsClass(c, kButtonClass) && KindOf(c) == BS_AUTORADIOBUTTON) {
                    auto it = Buttons().find(c);
                    if (it != Buttons().end()) SetChecked(c, it->second, 0);
                }
            }
        }
        SetChecked(hwnd, Buttons()[hwnd], 1);
    }
    if (IsWindow(hwnd)) NotifyParent(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState& b = Buttons()[hwnd];
    DWORD k = KindOf(hwnd);
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd, b);
        return 0;
    case WM_ERASEBKGND:
        return 1;     // painting covers the whole control
    case WM_GETDLGCODE:
        return DlgCodeOf(k);
    case WM_LBUTTONDOWN:
    // A quick second click arrives as a double click and has to press the button like the first
    // one.
    case WM_LBUTTONDBLCLK:
        if (k == BS_GROUPBOX || !IsWindowEnabled(hwnd)) return 0;
        // With the capture, the release arrives here even when the mouse has left the button by
        // then.
        SetCapture(hwnd);
        TakeFocus(hwnd);
        b.tracking = true;
        Press(hwnd, b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b.tracking) Press(hwnd, b, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!b.tracking) return 0;
        // Cleared before the capture is released, so a message caused by that no longer finds a
        // press to cancel.
        b.tracking = false;
        bool inside = Inside(hwnd, lParam);
        ReleaseCapture();
        Press(hwnd, b, false);
        // Letting go outside cancels the click. ClickButton comes last because the parent's
        // handler may destroy the button, and b isn't used after it.
        if (inside) ClickButton(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        // Holding the key sends this message repeatedly, and spaceDown lets only the first one
        // through. A press already held by the mouse isn't mixed with one by key.
        if (wParam == VK_SPACE && k != BS_GROUPBOX && !b.tracking && !b.spaceDown) {
            b.spaceDown = true;
            Press(hwnd, b, true);
        }
        return 0;
    case WM_KEYUP:
        // A space bar pressed while another window had the focus doesn't click when it is let go
        // here.
        if (wParam == VK_SPACE && b.spaceDown) {
            b.spaceDown = false;
            Press(hwnd, b, false);
            ClickButton(hwnd);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        b.focused = true;
        Redraw(hwnd);
        return 0;
    // Losing the focus drops any press without a click: with both flags cleared, the later mouse
    // or key release finds nothing to finish.
    case WM_KILLFOCUS:
        b.focused = false;
        b.spaceDown = false;
        if (b.tracking) {
            b.tracking = false;
            ReleaseCapture();
        }
        Press(hwnd, b, false);
        Redraw(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (b.tracking) {
            b.tracking = false;
            ReleaseCapture();
            Press(hwnd, b, false);
        }
        return 0;
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first, so that the repaint reads it.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return r;
    }
    case WM_SETFONT:
        b.font = HFONT(wParam);
        if (lParam) Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return LRESULT(b.font);
    case BM_GETCHECK:
        // Push buttons and group boxes always answer 0.
        return (IsCheckKind(k) || IsRadioKind(k)) ? LRESULT(b.checked) : 0;
    case BM_SETCHECK:
        if (IsCheckKind(k) || IsRadioKind(k)) SetChecked(hwnd, b, wParam);
        return 0;
    case BM_GETSTATE:
        // A checked, pressed button with the focus gives 1 + 4 + 8 = 13.
        return LRESULT(b.checked | (b.pressed ? kStatePressed : 0) | (b.focused ? kStateFocus : 0));
    case BM_SETSTATE:
        // Pushes the button in or out for show; no click follows.
        Press(hwnd, b, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
        // Replaces just the kind and keeps the other style bits: 0x50010001, a default button,
        // with wParam 0 becomes 0x50010000, a plain one that is still a visible child.
        SetWindowLong(hwnd, GWL_STYLE, LONG((style & ~DWORD(0x0F)) | (wParam & 0x0F)));
        if (lParam) Redraw(hwnd);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace plat::dialog
