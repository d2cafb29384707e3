// menu_popup.cpp - the system menu shown as a pop-up under the system-menu
// box, chosen from with the mouse or the keyboard.
//
// The pop-up runs its own loop until an item is chosen or the menu is
// dismissed; the chosen command then goes to the window as WM_SYSCOMMAND,
// so a window that swallows a command (or greys it) keeps that say.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "../gdi/screen.h"
#include "../gdi/system_objects.h"
#include "../internal/surface.h"
#include "../kernel/reset.h"
#include "hooks.h"
#include "layout.h"
#include "metrics.h"
#include "paint.h"
#include "system_draw.h"
#include "system_menu.h"

namespace plat::user {
namespace {

// Lays out, shows and tracks one pop-up at a time, then puts back the pixels it covered and sends
// the chosen command. RunSystemMenu fills g_popup before it creates the window, because painting,
// hit-testing and keyboard moves read the items, row tops and selection from there. Track fetches
// messages for all windows, turns mouse and key messages into a selection or a command, and
// dispatches the kinds it does not handle. A nonzero g_popup.hwnd also marks a menu as open, so it
// must be cleared on the way out.
constexpr const char* kMenuClass = "#32768";
constexpr int kLeftMargin = 12;      // room before the item text
constexpr int kAccelGap = 24;        // between the text and the key after the tab
constexpr int kRightMargin = 8;
constexpr int kItemPadding = 4;      // added to the font height
constexpr int kSeparatorHeight = 8;
constexpr int kNone = -1;

// items and tops run in parallel and must be replaced together. The mouse can put selected on a
// separator or greyed item, so IsEnabled is checked before a command is taken.
struct Popup {
    HWND hwnd = 0;
    std::vector<SystemMenuEntry> items;
    std::vector<int> tops;           // each item's top row in the pop-up's client area
    int itemHeight = 0;
    int selected = kNone;
};

Popup g_popup;

void ResetPopup() { g_popup = Popup{}; }
kernel::ResetHook g_reset(ResetPopup);

// A command of 0 marks a separator, which leaves 0 free to mean "nothing chosen" in Track and
// ByMnemonic.
bool IsSeparator(const SystemMenuEntry& e) { return e.command == 0; }
bool IsEnabled(const SystemMenuEntry& e) { return !IsSeparator(e) && !(e.flags & (MF_GRAYED | MF_DISABLED)); }

int HeightOf(const SystemMenuEntry& e) { return IsSeparator(e) ? kSeparatorHeight : g_popup.itemHeight; }

void Split(const std::string& text, std::string* label, std::string* accel) {
    size_t tab = text.find('\t');
    *label = text.substr(0, tab);
    *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

void PaintPopup(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, user::SysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    for (size_t i = 0; i < g_popup.items.size(); ++i) {
        const SystemMenuEntry& e = g_popup.items[i];
        int top = g_popup.tops[i];
        if (IsSeparator(e)) {
            int mid = top + kSeparatorHeight / 2;
            FillSolid(hdc, 0, mid, client.right, mid + 1, COLOR_MENUTEXT);
            continue;
        }
        bool lit = int(i) == g_popup.selected;
        if (lit) FillSolid(hdc, 0, top, client.right, top + g_popup.itemHeight, COLOR_HIGHLIGHT);
        // Grey wins over lit: a disabled item that is selected gets the highlight bar but keeps
        // its grey text.
        INT ink = !IsEnabled(e) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
        std::string label, accel;
        Split(e.text, &label, &accel);
        int y = top + kItemPadding / 2;
        DrawPrefixed(hdc, kLeftMargin, y, label.c_str(), ink, true);
        if (!accel.empty()) {
            int w = MeasurePrefixedWidth(hdc, accel, false);
            DrawPrefixed(hdc, client.right - kRightMargin - w, y, accel.c_str(), ink, false);
        }
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: PaintPopup(hwnd); return 0;
    // Reports the background as erased, since PaintPopup fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool RegisterPopupClass() {
    WNDCLASS existing;
    if (GetClassInfo(0, kMenuClass, &existing)) return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    return RegisterClass(&wc) != 0;
}

// The system-menu box of a window with a caption, in screen coordinates.
bool SystemBoxOf(HWND hwnd, Rect* box) {
    Rect window, client;
    if (!WindowScreenRects(hwnd, &window, &client)) return false;
    // The side border's width stands in for the top one, and the box is a square as high as the
    // caption. With the window at (100, 50) and its client area at (104, 74), frame is 4, capTop 3
    // and capH 23 - 3 = 20, so the box runs from (103, 53) to (123, 73).
    int frame = std::max(0, client.left - window.left);
    int capTop = frame > 1 ? frame - 1 : frame;
    int capH = (client.top - window.top - 1) - capTop;
    if (capH <= 0) return false;
    *box = Rect{window.left + capTop, window.top + capTop, window.left + capTop + capH, window.top + capTop + capH};
    return true;
}

void Select(int index) {
    if (index == g_popup.selected) return;
    g_popup.selected = index;
    // Repaints at once instead of leaving WM_PAINT to come through the loop.
    InvalidateRect(g_popup.hwnd, nullptr, FALSE);
    UpdateWindow(g_popup.hwnd);
}

// The next item that can be chosen, going down (step 1) or up (step -1).
int NextEnabled(int from, int step) {
    int n = int(g_popup.items.size());
    for (int k = 1; k <= n; ++k) {
        // Wraps round at both ends, and n * 2 keeps the left side of % from going negative. With
        // no selection and n = 5, step 1 starts at (-1 + 1 + 10) % 5 = 0 and step -1 at (0 - 1 +
        // 10) % 5 = 4. The last round tries the starting item itself; an empty list never reaches
        // the division.
        int i = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * k + n * 2) % n;
        if (IsEnabled(g_popup.items[size_t(i)])) return i;
    }
    return kNone;
}

int ItemAtScreen(POINT p) {
    Rect client;
    if (!WindowScreenRects(g_popup.hwnd, nullptr, &client) || !client.contains(p.x, p.y)) return kNone;
    int y = p.y - client.top;
    // Rows are half-open, so neighbours never both match. Separators and greyed items are returned
    // too.
    for (size_t i = 0; i < g_popup.items.size(); ++i)
        if (y >= g_popup.tops[i] && y < g_popup.tops[i] + HeightOf(g_popup.items[i])) return int(i);
    return kNone;
}

UINT ByMnemonic(WPARAM vk) {
    // A letter's virtual key is its upper-case character. The first item with the mnemonic
    // decides: if it is greyed, the answer is 0 and later items are not tried.
    for (const SystemMenuEntry& e : g_popup.items) {
        char m = MnemonicOf(e.text.c_str());
        if (m && std::toupper(static_cast<unsigned char>(m)) == int(vk)) return IsEnabled(e) ? e.command : UINT(0);
    }
    return 0;
}

POINT ScreenPointOf(const MSG& msg) {
    // Sign-extended because capture brings points outside the pop-up: 0xFFFB is -5, not 65531.
    // Client mouse messages are relative to the window they went to; non-client ones already hold
    // screen coordinates.
    POINT p{INT(int16_t(LOWORD(msg.lParam))), INT(int16_t(HIWORD(msg.lParam)))};
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ClientToScreen(msg.hwnd, &p);
    return p;
}

// Runs the pop-up until it is dismissed; the command chosen, or 0.
UINT Track(HWND owner, const Rect& box, bool byMouse) {
    // Read before the loop fetches another message, which would replace the time of the one that
    // opened the menu.
    DWORD opened = DWORD(GetMessageTime());
    bool openingPressHeld = byMouse;
    UINT chosen = 0;
    SetCapture(g_popup.hwnd);
    for (;;) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // GetMessage has taken the quit message off the queue; posting it again lets the outer
            // loop end as well.
            PostQuitMessage(INT(msg.wParam));
            break;
        }
        if (!IsWindow(g_popup.hwnd) || !IsWindow(owner)) break;
        // Menu tracking is a modal loop of its own, told apart by its code.
        if (CallMessageFilter(&msg, MSGF_MENU)) continue;
        // Below, continue keeps the menu open, while break leaves the switch and reaches the break
        // after it, which ends the loop with whatever chosen holds.
        switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            int at = ItemAtScreen(ScreenPointOf(msg));
            if (at != kNone || openingPressHeld || GetKeyState(VK_LBUTTON) < 0) Select(at);
            continue;
        }
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT p = ScreenPointOf(msg);
            if (ItemAtScreen(p) != kNone) continue;
            // A second press on the box, soon after the one that opened
            // the menu, is the double-click that closes the window.
            if (box.contains(p.x, p.y) && byMouse && msg.time - opened <= kDoubleClickMs)
                chosen = SC_CLOSE;
            break;
        }
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP: {
            int at = ItemAtScreen(ScreenPointOf(msg));
            bool first = openingPressHeld;
            openingPressHeld = false;
            // The choice is made on release. A release anywhere else leaves the menu open, so the
            // click that opened it can end without closing it.
            if (at != kNone && IsEnabled(g_popup.items[size_t(at)])) {
                chosen = g_popup.items[size_t(at)].command;
                break;
            }
            (void)first;   // the release of the press that opened the menu, or a stray one
            continue;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU || msg.wParam == VK_F10) break;
            if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) {
                int next = NextEnabled(g_popup.selected, msg.wParam == VK_DOWN ? 1 : -1);
                if (next != kNone) Select(next);
                continue;
            }
            if (msg.wParam == VK_RETURN) {
                if (g_popup.selected != kNone && IsEnabled(g_popup.items[size_t(g_popup.selected)])) {
                    chosen = g_popup.items[size_t(g_popup.selected)].command;
                    break;
                }
                continue;
            }
            if (UINT c = ByMnemonic(msg.wParam)) {
                chosen = c;
                break;
            }
            continue;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
            continue;
        default:
            DispatchMessage(&msg);
            continue;
        }
        break;   // the menu is done
    }
    // Another window may have taken the capture during the loop; it keeps it.
    if (GetCapture() == g_popup.hwnd) ReleaseCapture();
    return chosen;
}

}  // namespace

// Returns without a menu when one is already open, or when the top-level window has no system menu
// or no caption to hold the box.
void RunSystemMenu(HWND hwnd, bool byMouse) {
    HWND top = TopLevelOf(hwnd);
    Rect box;
    if (!top || g_popup.hwnd || !(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU) || !SystemBoxOf(top, &box)) return;
    if (!RegisterPopupClass()) return;
    std::vector<SystemMenuEntry> items = SystemMenuEntries(top);
    if (items.empty()) return;

    HDC screen = GetDC(0);
    HGDIOBJ oldFont = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    int textHeight = MeasurePrefixed(screen, "M").cy;
    int width = 0, height = 0;
    std::vector<int> tops;
    g_popup.itemHeight = textHeight + kItemPadding;
    for (const SystemMenuEntry& e : items) {
        // The height so far is this item's top: with an itemHeight of 20, an item, a separator and
        // an item get tops 0, 20 and 28, and the total is 48.
        tops.push_back(height);
        height += IsSeparator(e) ? kSeparatorHeight : g_popup.itemHeight;
        std::string label, accel;
        Split(e.text, &label, &accel);
        int w = MeasurePrefixedWidth(screen, label, true);
        if (!accel.empty()) w += kAccelGap + MeasurePrefixedWidth(screen, accel, false);
        width = std::max(width, w);
    }
    SelectObject(screen, oldFont);
    ReleaseDC(0, screen);
    width += kLeftMargin + kRightMargin + 2;   // 2: the border
    height += 2;

    // Below the box, kept on the screen.
    Rect bounds = gdi::TheScreen().surface.bounds();
    // Moved left when it would overrun the right edge: with bounds from 0 to 640, a box.left of
    // 600 and a width of 150 give 490.
    int x = std::max(bounds.left, std::min(box.left, bounds.right - width));
    int y = box.bottom;
    if (y + height > bounds.bottom) y = std::max(bounds.top, box.top - height);

    g_popup.items = std::move(items);
    g_popup.tops = std::move(tops);
    g_popup.selected = byMouse ? kNone : NextEnabled(kNone, 1);
    g_popup.hwnd = CreateWindowEx(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP | WS_BORDER, x, y, width, height, top, 0,
                                  0, nullptr);
    if (!g_popup.hwnd) {
        g_popup = Popup{};
        return;
    }
    // What the pop-up covers comes back when it goes, as under a dialog.
    Rect covered = Rect{x, y, x + width, y + height}.intersect(bounds);
    std::vector<uint32_t> saved;
    // Comes before the copy so that painting still due is in the saved pixels.
    FlushDesktopPaint();
    const Surface& before = gdi::TheScreen().surface;
    for (int row = covered.top; row < covered.bottom; ++row)
        saved.insert(saved.end(), before.row(row) + covered.left, before.row(row) + covered.right);

    ShowWindow(g_popup.hwnd, SW_SHOWNA);
    UpdateWindow(g_popup.hwnd);
    UINT chosen = Track(top, box, byMouse);

    HWND popup = g_popup.hwnd;
    // Cleared before the window is hidden and destroyed, so code run by those calls finds no stale
    // items, and the command's handler can open a menu again.
    g_popup = Popup{};
    if (IsWindow(popup)) {
        ShowWindow(popup, SW_HIDE);
        Surface& after = gdi::TheScreen().surface;
        if (!covered.empty() && saved.size() == size_t(covered.width()) * size_t(covered.height())) {
            const uint32_t* from = saved.data();
            for (int row = covered.top; row < covered.bottom; ++row, from += covered.width())
                std::copy(from, from + covered.width(), after.row(row) + covered.left);
            // The pixels were written straight to the surface, so the changed area has to be
            // reported by hand.
            gdi::TheScreen().AddDamage(covered);
        }
        DestroyWindow(popup);
    }
    // The owner may have been destroyed while the menu was up, hence the second check.
    if (chosen && IsWindow(top)) SendMessage(top, WM_SYSCOMMAND, chosen, 0);
}

}  // namespace plat::user

namespace plat::user {
// Returns only after the menu is gone and the window has handled any command chosen.
void TrackSystemMenu(HWND hwnd, bool byMouse) { user::RunSystemMenu(hwnd, byMouse); }
}  // namespace plat::user
