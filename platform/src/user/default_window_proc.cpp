// default_window_proc.cpp - DefWindowProc: what a window does with a
// message its procedure leaves to the system.
#include <cstring>

#include "metrics.h"
#include "nonclient.h"
#include "system_menu.h"
#include "activation.h"
#include "layout.h"
#include "keyboard.h"
#include "window.h"

namespace {

using namespace plat::user;

constexpr LRESULT kHandled = 0;
constexpr int kSysColorBrushLimit = 21;     // class brushes 1..21 stand for system colours
constexpr WORD kCtlColorScrollbar = 5;

// Bit 29 of a key message's lParam is set while Alt is down. WM_SYSKEYDOWN also comes without it,
// as for F10, and OnSysKeyDown then does nothing.
bool AltIn(LPARAM lParam) { return (DWORD(lParam) & (1u << 29)) != 0; }

HWND TopLevel(HWND hwnd) { return plat::user::TopLevelOf(hwnd); }

LRESULT OnSysKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam) {
    if (!AltIn(lParam)) return kHandled;
    if (vk == VK_F4) {
        SendMessage(TopLevel(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (vk == VK_TAB || vk == VK_ESCAPE) {
        SendMessage(TopLevel(hwnd), WM_SYSCOMMAND, KeyIsDown(VK_SHIFT) ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
    } else if (vk == VK_SPACE) {
        SendMessage(TopLevel(hwnd), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    }
    return kHandled;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM command) {
    // The low four bits of the command are not part of its number and are masked off: 0xF093
    // becomes 0xF090, SC_MOUSEMENU.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        // Alt+F4 gets here without passing through the menu, so the state of the Close item has to
        // be checked here.
        if (plat::user::SysCommandEnabled(hwnd, SC_CLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MOUSEMENU:
    case SC_KEYMENU:
        plat::user::TrackSystemMenu(hwnd, (command & 0xFFF0) == SC_MOUSEMENU);
        break;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
        HWND next = NextActivatable(TopLevel(hwnd), (command & 0xFFF0) == SC_NEXTWINDOW);
        if (next) SetActiveWindow(next);
        break;
    }
    default:
        break;
    }
    return kHandled;
}

LRESULT OnEraseBackground(HWND hwnd, HDC hdc) {
    Window* w = Find(hwnd);
    if (!w || !w->cls->background) return 0;
    HBRUSH brush = w->cls->background;
    // A class may give a system colour plus one in place of a brush: COLOR_WINDOW, 5, is stored as
    // 6 and turned back into 5 here.
    if (brush >= 1 && brush <= kSysColorBrushLimit) brush = plat::user::SysColorBrush(INT(brush - 1));
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, brush);
    return 1;
}

LRESULT OnSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The parent has the first word.
    if (w->isChild() && w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    // The parent's handler may have destroyed this window, so the earlier pointer can't be used
    // any more.
    w = Find(hwnd);
    if (!w) return FALSE;
    if (LOWORD(lParam) == kHitClient) {
        if (w->cls->cursor) SetCursor(w->cls->cursor);
    } else {
        SetCursor(LoadCursor(0, IDC_ARROW));
    }
    // FALSE even after setting a cursor, so that a child which passed the message up goes on to
    // set its own over it.
    return FALSE;
}

LRESULT OnGetText(HWND hwnd, WPARAM size, LPARAM lParam) {
    Window* w = Find(hwnd);
    auto* buffer = static_cast<char*>(FarPointer(DWORD(lParam)));
    if (!w || !buffer || size == 0) return 0;
    // The size includes the closing zero: with size 4, "Hello" is copied as "Hel" and 3 is
    // returned. A size of 0 was turned away above, as the subtraction would wrap.
    size_t n = std::min<size_t>(w->text.size(), size_t(size) - 1);
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = 0;
    return LRESULT(n);
}

LRESULT OnSetText(HWND hwnd, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    auto* text = static_cast<const char*>(FarPointer(DWORD(lParam)));
    w->text = text ? text : "";
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole value is compared; a
    // window with only a border has no title to repaint.
    if ((w->style & WS_CAPTION) == WS_CAPTION && IsShown(*w)) plat::user::PaintNonClient(hwnd, ActiveWindowNow() == hwnd);
    return TRUE;
}

LRESULT OnHitTest(HWND hwnd, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return kHitNowhere;
    int x = INT(LOWORD(lParam)), y = INT(HIWORD(lParam));
    plat::Rect r = ScreenRect(*w), c = ClientScreenRect(*w);
    if (!r.contains(x, y)) return kHitNowhere;
    // The client area is tested before the frame, so NonClientHit is asked only about points
    // inside the window but outside its client area.
    if (c.contains(x, y)) return kHitClient;
    return NonClientHit(*w, x, y);
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_NCCALCSIZE: return 0;
    case WM_NCHITTEST: return OnHitTest(hwnd, lParam);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN: return OnSysKeyDown(hwnd, wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam);
    case WM_NCLBUTTONDOWN:
        // A press on the system-menu box opens the menu.
        if (INT(wParam) == kHitSysMenu) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        return 0;
    case WM_ACTIVATE:
        // Activate has made the window active before sending this, so SetFocus doesn't start a
        // second activation.
        if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        if (Window* w = Find(hwnd); w && IsShown(*w)) plat::user::PaintNonClient(hwnd, wParam != 0);
        // Activate and HostDeactivate read 0 as a refusal, so TRUE lets the activation go, for a
        // hidden window too.
        return TRUE;
    case WM_NCPAINT:
        plat::user::PaintNonClient(hwnd, ActiveWindowNow() == hwnd);
        return 0;
    case WM_ERASEBKGND: return OnEraseBackground(hwnd, HDC(wParam));
    case WM_PAINT: {
        // Painting nothing still validates the window.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETCURSOR: return OnSetCursor(hwnd, wParam, lParam);
    case WM_GETTEXT: return OnGetText(hwnd, wParam, lParam);
    case WM_SETTEXT: return OnSetText(hwnd, lParam);
    case WM_GETTEXTLENGTH: {
        Window* w = Find(hwnd);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CTLCOLOR: {
        HDC hdc = HDC(wParam);
        // The high word tells the kind of control. A scroll bar gets only its brush, and the
        // colours of the device context stay as they are.
        if (HIWORD(lParam) == kCtlColorScrollbar) return plat::user::SysColorBrush(COLOR_SCROLLBAR);
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        return plat::user::SysColorBrush(COLOR_WINDOW);
    }
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}
