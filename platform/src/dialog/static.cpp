// static.cpp - the STATIC class: labels (left, centred, right; wrapped at
// words), icons, and plain rectangles and frames.

#include "../user/metrics.h"
#include "../user/window_table.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

// What a control keeps between messages. Both members are handles set by messages to
// StaticWndProc, and nothing here destroys them, so their owners must keep them alive while the
// control uses them.
struct StaticState {
    HICON icon = 0;
    HFONT font = 0;
};

user::WindowTable<StaticState>& Statics() {
    static user::WindowTable<StaticState> statics;
    return statics;
}

// The low four bits hold one value, not separate flags, so kinds are compared with ==. SS_RIGHT |
// SS_NOPREFIX (0x82) still gives 2, SS_RIGHT.
DWORD KindOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }

// An icon control takes the size of its icon, wherever its template put it.
void SizeToIcon(HWND hwnd, HICON icon) {
    SIZE size;
    if (!icon || !IconSize(icon, &size)) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    POINT topLeft{wr.left, wr.top};
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
    // client area. With that area starting at (100, 50), a control at (110, 70) must be moved to
    // (10, 20) to stay put.
    if (HWND parent = GetParent(hwnd)) ScreenToClient(parent, &topLeft);
    if (wr.right - wr.left == size.cx && wr.bottom - wr.top == size.cy) return;
    MoveWindow(hwnd, topLeft.x, topLeft.y, size.cx, size.cy, TRUE);
}

void Paint(HWND hwnd, StaticState& st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    HFONT old = SelectControlFont(hwnd, hdc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    DWORD kind = style & 0x0F;
    switch (kind) {
    case SS_ICON:
        FillRect(hdc, &rc, ControlColors(hwnd, hdc, kCtlColorStatic));
        if (st.icon) DrawIcon(hdc, 0, 0, st.icon);
        break;
    case SS_BLACKRECT: FillRect(hdc, &rc, user::SysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(hdc, &rc, user::SysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(hdc, &rc, user::SysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &rc, user::SysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &rc, user::SysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &rc, user::SysColorBrush(COLOR_WINDOW)); break;
    default: {
        HBRUSH background = ControlColors(hwnd, hdc, kCtlColorStatic);
        FillRect(hdc, &rc, background);
        // Kinds without a case of their own land here too, drawn from the left and unwrapped
        // unless they are one of the three named ones.
        int align = kind == SS_CENTER ? 1 : kind == SS_RIGHT ? 2 : 0;
        bool wrap = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        INT color = IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
        DrawWrapped(hdc, rc, WindowText(hwnd), align, color, !(style & SS_NOPREFIX), wrap);
        break;
    }
    }
    // The old font goes back before EndPaint gives up the DC.
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticState& st = Statics()[hwnd];
    switch (msg) {
    case WM_CREATE: {
        if (KindOf(hwnd) != SS_ICON) return 0;
        std::string name = WindowText(hwnd);
        // Without a name the control keeps its template size and shows no icon until STM_SETICON
        // brings one.
        if (name.empty()) return 0;
        HINSTANCE instance = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
        st.icon = LoadIcon(instance, name.c_str());
        SizeToIcon(hwnd, st.icon);
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased. Paint fills the whole client area itself,
        // except for the frame kinds, whose inside keeps what was there.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETICON: {
        HICON old = st.icon;
        st.icon = HICON(wParam);
        SizeToIcon(hwnd, st.icon);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(old);
    }
    case STM_GETICON:
        return LRESULT(st.icon);
    case WM_SETTEXT: {
        // The new text must be stored first, since Paint reads it back from the window.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        // Paint picks the text colour by the enabled state.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        st.font = HFONT(wParam);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(st.font);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace plat::dialog
