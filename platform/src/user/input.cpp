// input.cpp - input turned into messages when it arrives.
//
// Mouse input goes to the capture window, else to the shown window under
// the cursor (topmost first, children before parents), after WM_SETCURSOR.
// Keys go to the focus window, or as system keys to the active window when
// nothing has the focus.  A disabled window takes no input at all.
#include "input.h"

#include <cstdlib>

#include "../kernel/reset.h"
#include "activation.h"
#include "layout.h"
#include "clock.h"
#include "cursor.h"
#include "keyboard.h"
#include "metrics.h"
#include "queue.h"
#include "window.h"

namespace plat::user {

void MoveCursorTo(int x, int y);   // cursor.cpp

namespace {

constexpr UINT kNcRButtonDown = 0x00A4;
constexpr UINT kNcMButtonDown = 0x00A7;

struct ClickMemory {
    HWND hwnd = 0;
    int button = -1;
    uint32_t time = 0;
    POINT pt{0, 0};
};

ClickMemory g_lastDown;
bool g_buttons[3] = {false, false, false};

void ResetInput() {
    g_lastDown = ClickMemory{};
    g_buttons[0] = g_buttons[1] = g_buttons[2] = false;
}
kernel::ResetHook g_reset(ResetInput);

constexpr int kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr UINT kDownMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
constexpr UINT kUpMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
constexpr UINT kDblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
constexpr UINT kNcDownMsg[3] = {WM_NCLBUTTONDOWN, kNcRButtonDown, kNcMButtonDown};

WPARAM MouseKeys() {
    WPARAM k = 0;
    if (g_buttons[0]) k |= MK_LBUTTON;
    if (g_buttons[1]) k |= MK_RBUTTON;
    if (g_buttons[2]) k |= MK_MBUTTON;
    if (KeyIsDown(VK_SHIFT)) k |= MK_SHIFT;
    if (KeyIsDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

// The window that gets mouse input at the cursor, and the hit-test code.
HWND MouseTarget(INT* hit) {
    POINT p = CursorPosition();
    HWND capture = CaptureWindowNow();
    if (capture && Find(capture)) {
        *hit = kHitClient;
        return capture;
    }
    HWND h = HitWindow(p.x, p.y, hit);
    Window* w = Find(h);
    if (!w || !IsEnabledChain(*w)) return 0;
    return h;
}

LPARAM ClientPoint(HWND hwnd) {
    POINT p = CursorPosition();
    ScreenToClient(hwnd, &p);
    return MAKELONG(p.x, p.y);
}

LPARAM ScreenPoint() {
    POINT p = CursorPosition();
    return MAKELONG(p.x, p.y);
}

LPARAM KeyFlags(int vk, bool down, bool wasDown, bool alt) {
    DWORD l = 1;                                       // repeat count
    l |= DWORD(ScanCodeFor(vk)) << 16;
    if (IsExtendedKey(vk)) l |= 1u << 24;
    if (alt) l |= 1u << 29;                            // context: Alt held
    if (wasDown) l |= 1u << 30;                        // previous state
    if (!down) l |= 1u << 31;                          // transition: released
    return LPARAM(l);
}

}  // namespace

void InjectMouseMove(int x, int y) {
    MoveCursorTo(x, y);
    INT hit = kHitNowhere;
    HWND target = MouseTarget(&hit);
    if (!target) return;
    SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELONG(hit, WM_MOUSEMOVE));
    if (!Find(target)) return;
    if (hit == kHitClient) QueueInput(target, WM_MOUSEMOVE, MouseKeys(), ClientPoint(target));
    else QueueInput(target, WM_NCMOUSEMOVE, WPARAM(hit), ScreenPoint());
}

void InjectButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    if (g_buttons[button] == down) return;
    g_buttons[button] = down;
    SetKeyDown(kButtonVk[button], down);
    INT hit = kHitNowhere;
    HWND target = MouseTarget(&hit);
    if (!target) return;
    if (down && !CaptureWindowNow()) {
        HWND top = TopLevelOf(target);
        if (top && top != ActiveWindowNow()) {
            Activate(top, WA_CLICKACTIVE, false);
            if (!Find(target)) return;
        }
    }
    UINT msg = down ? kDownMsg[button] : kUpMsg[button];
    if (hit != kHitClient) {
        if (down) {
            SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELONG(hit, kNcDownMsg[button]));
            if (Find(target)) QueueInput(target, kNcDownMsg[button], WPARAM(hit), ScreenPoint());
        } else if (Find(target)) {
            QueueInput(target, kNcDownMsg[button] + 1, WPARAM(hit), ScreenPoint());
        }
        return;
    }
    if (down) {
        // A second press on the same window, soon and near the first, is a
        // double-click for classes that ask for them.
        Window* w = Find(target);
        POINT p = CursorPosition();
        uint32_t now = clock::Now();
        bool dbl = w && (w->cls->style & CS_DBLCLKS) && g_lastDown.hwnd == target &&
                   g_lastDown.button == button && now - g_lastDown.time <= kDoubleClickMs &&
                   std::abs(p.x - g_lastDown.pt.x) <= kDoubleClickBox &&
                   std::abs(p.y - g_lastDown.pt.y) <= kDoubleClickBox;
        if (dbl) {
            msg = kDblMsg[button];
            g_lastDown = ClickMemory{};
        } else {
            g_lastDown = ClickMemory{target, button, now, p};
        }
        SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELONG(hit, msg));
        if (!Find(target)) return;
    }
    QueueInput(target, msg, MouseKeys(), ClientPoint(target));
}

void InjectKey(int vk, bool down, bool repeat) {
    if (vk <= 0 || vk > 0xFF) return;
    bool wasDown = KeyIsDown(vk);
    if (!down && !wasDown) wasDown = true;    // a release always had the key down before
    if (down) SetKeyDown(vk, true);
    bool alt = KeyIsDown(VK_MENU);
    bool ctrl = KeyIsDown(VK_CONTROL);
    if (!down) SetKeyDown(vk, false);
    // Ctrl+Esc is the system's task-list key: the active window gets the
    // command, and no window sees the key go down.
    if (down && vk == VK_ESCAPE && ctrl && !alt) {
        if (HWND active = ActiveWindowNow(); active && Find(active))
            QueueInput(active, WM_SYSCOMMAND, SC_TASKLIST, 0);
        return;
    }
    HWND target = FocusWindowNow();
    bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    if (target) {
        Window* w = Find(target);
        if (!w || !IsEnabledChain(*w)) return;
    } else {
        target = ActiveWindowNow();
        Window* w = Find(target);
        if (!w || !w->enabledBit()) return;
        sys = true;   // nothing has the focus: the active window gets system keys
    }
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    bool prev = down ? (wasDown || repeat) : true;
    QueueInput(target, msg, WPARAM(vk), KeyFlags(vk, down, prev, alt));
}

void InjectChar(BYTE ansi) {
    HWND target = FocusWindowNow();
    if (!target) target = ActiveWindowNow();
    Window* w = Find(target);
    if (!w || !IsEnabledChain(*w)) return;
    QueueInput(target, WM_CHAR, WPARAM(ansi), 1);
}

}  // namespace plat::user
