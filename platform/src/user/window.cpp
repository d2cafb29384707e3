// window.cpp - creating, showing, moving, enabling and destroying windows.
//
// Creation sends, in this order: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE, WM_MOVE; then for WS_VISIBLE: WM_SHOWWINDOW and, for a top-level
// window, the activation (WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE and
// WM_SETFOCUS through DefWindowProc).
#include <algorithm>
#include <cstring>

#include "../kernel/faults.h"
#include "../gdi/screen.h"
#include "activation.h"
#include "layout.h"
#include "system_menu.h"
#include "queue.h"
#include "timers.h"
#include "update.h"
#include "window.h"
#include "window_kinds.h"

namespace plat::user {
namespace {

// Runs the life of a window and the calls that read or change its record. SendMessage runs a
// window procedure that may destroy the window, so after a send the handle is looked up again
// before the record is used. Changes to what shows edit the style, the rectangle or the child
// order, bump the layout, and then expose or invalidate screen area. Destruction works in phases
// over the tree: flag, hide, pass on focus and activation, WM_DESTROY from the top down, then
// WM_NCDESTROY and release from the bottom up.
constexpr INT kDefaultX = 40;
constexpr INT kDefaultY = 30;

// Changes only the bit and the layout; callers send the messages and repaint. The bump is needed
// because VisibleRects depends on the bit.
void ShowState(Window& w, bool show) {
    if (show) w.style |= WS_VISIBLE;
    else w.style &= ~DWORD(WS_VISIBLE);
    BumpLayout();
}

// Flags the whole subtree before any message goes out, so a handler that calls DestroyWindow on
// one of these windows gets TRUE at once and starts no second teardown.
void MarkDestroying(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    w->destroying = true;
    for (HWND c : w->children) MarkDestroying(c);
}

// Parent first, then children. The child list is read after the send and copied, as handlers may
// destroy children or change the list during the loop.
void SendDestroy(HWND h) {
    if (!Find(h)) return;
    SendMessage(h, WM_DESTROY, 0, 0);
    Window* w = Find(h);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) SendDestroy(c);
}

// Forget frees the record, so it comes last; RemoveFromParent still needs it.
void Release(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    KillTimersOf(h);
    PurgeQueueOf(h);
    RemoveFromParent(*w);
    Forgotten(h);
    ForgetSystemMenu(h);
    Forget(h);
}

// Children go first, so a parent's record outlives theirs. Each window gets WM_NCDESTROY while its
// handle still resolves, and is released right after.
void SendNcDestroy(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) SendNcDestroy(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
    Release(h);
}

// Sends both messages whatever changed, for a new window. A child whose client area starts at
// screen (130, 90) in a parent whose client area starts at (100, 50) gets WM_MOVE with 30 in the
// low word and 40 in the high word.
void NotifySizeAndMove(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    Rect c = ClientRectLocal(*w);
    SendMessage(hwnd, WM_SIZE, 0, MAKELONG(c.width(), c.height()));
    w = Find(hwnd);
    if (!w) return;
    // WM_MOVE carries the client area's origin in the parent's client coordinates.
    Rect cs = ClientScreenRect(*w);
    int ox = cs.left, oy = cs.top;
    if (w->isChild()) {
        if (Window* p = Find(w->parent)) {
            Rect pc = ClientScreenRect(*p);
            ox -= pc.left;
            oy -= pc.top;
        }
    }
    SendMessage(hwnd, WM_MOVE, 0, MAKELONG(ox, oy));
}

// Commands not listed count as activating. SW_HIDE does not get here, since ShowWindow returns
// earlier for it.
bool ActivatingShow(INT cmd) {
    switch (cmd) {
    case SW_SHOWNOACTIVATE: case SW_SHOWNA: case SW_SHOWMINNOACTIVE: case SW_MINIMIZE: return false;
    default: return true;
    }
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;
using plat::Rect;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width, INT height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

// Returns 0 on failure, or when a handler destroys the window during the creation messages.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, INT x, INT y, INT width,
                    INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (plat::kernel::ShouldFail(plat::kernel::Fault::CreateWindowEx)) return 0;
    const WindowClass* cls = FindClass(className, instance);
    if (!cls) return 0;
    bool child = (style & WS_CHILD) != 0;
    Window* parentWindow = Find(parent);
    // A child needs a live parent. Other windows may pass 0 or the desktop, but a different handle
    // that names no window fails.
    if (child && !parentWindow) return 0;
    if (parent && !parentWindow && parent != kDesktopWindow) return 0;

    auto w = std::make_unique<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->instance = instance;
    // An overlapped window always has a caption and a border.
    if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // WS_VISIBLE is held back from the record so that ShowWindow at the end finds a hidden window
    // and does the full showing; the local style keeps the bit for that test.
    w->style = style & ~DWORD(WS_VISIBLE);
    w->exStyle = exStyle;
    if (child) {
        w->parent = parent;
        w->id = WORD(menu);
    } else if (parentWindow) {
        // An owner is always a top-level window: if a child is passed, the window at the top of
        // its parent chain becomes the owner.
        w->owner = plat::user::TopLevelOf(parent);
    }
    // A title may be a resource number in place of a pointer, which must not be read as a string.
    if (title && !IS_INTRESOURCE(title)) w->text = title;
    // The default applies to both coordinates, so the caller's y is ignored here; the same holds
    // for height below. On a 640 by 480 screen the default size is 480 by 360.
    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        const plat::Surface& s = plat::gdi::TheScreen().surface;
        width = INT(s.width * 3 / 4);
        height = INT(s.height * 3 / 4);
    }
    w->rect = Rect{x, y, x + width, y + height};
    w->extra.assign(size_t(cls->wndExtra), 0);
    HWND hwnd = Adopt(std::move(w));
    if (!hwnd) return 0;
    Window* me = Find(hwnd);
    if (child) parentWindow->children.push_back(hwnd);    // new children go to the bottom
    else PlaceTopLevel(hwnd);
    BumpLayout();

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = LONG(me->style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    LPARAM csAddress = LPARAM(FarAddress(&cs));

    // A zero answer cancels the creation. WM_DESTROY is not sent, as WM_CREATE never was; only
    // WM_NCDESTROY and the release follow, unless the handler already destroyed the window.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, csAddress)) {
        if (Find(hwnd)) {
            MarkDestroying(hwnd);
            SendNcDestroy(hwnd);
        }
        return 0;
    }
    if (!Find(hwnd)) return 0;
    // The handler gets a copy and its answer is not read back: the client area is computed from
    // the styles whenever it is needed.
    RECT calc{INT(me->rect.left), INT(me->rect.top), INT(me->rect.right), INT(me->rect.bottom)};
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(FarAddress(&calc)));
    if (!Find(hwnd)) return 0;
    // From here on a refusal takes the full DestroyWindow path, with WM_DESTROY as well.
    if (SendMessage(hwnd, WM_CREATE, 0, csAddress) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!Find(hwnd)) return 0;
    NotifySizeAndMove(hwnd);
    if (!Find(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;
    MarkDestroying(hwnd);
    // Owned windows go first.
    std::vector<HWND> owned;
    // Handles are collected first because destroying a window changes the list being walked.
    for (HWND h : TopLevels())
        if (Window* o = Find(h); o && o->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
    w = Find(hwnd);
    if (!w) return TRUE;
    if (w->visibleBit()) {
        // Both values must be taken before the bit is cleared, as IsShown would then be false and
        // the area would not be repainted.
        bool shown = IsShown(*w);
        Rect area = ScreenRect(*w);
        ShowState(*w, false);
        if (shown) ExposeScreenArea(area);
    }
    // Focus and activation move on while the window still has its record, before its handlers see
    // WM_DESTROY.
    FocusLost(hwnd);
    ActivateAfterLoss(hwnd, false);
    SendDestroy(hwnd);
    SendNcDestroy(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (const WindowKind* k = KindOf(hwnd)) return k->isWindow(hwnd);    // a module's saver window
    return Find(hwnd) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked. Apart from SW_HIDE,
// the commands differ only in whether they activate.
BOOL ShowWindow(HWND hwnd, INT command) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = w->visibleBit() ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        w = Find(hwnd);
        // The WM_SHOWWINDOW handler may have destroyed or hidden the window itself, which leaves
        // nothing to do.
        if (!w || !w->visibleBit()) return wasVisible;
        bool shown = IsShown(*w);
        Rect area = ScreenRect(*w);
        ShowState(*w, false);
        ClearUpdate(*w);
        if (shown) ExposeScreenArea(area);
        FocusLost(hwnd);
        if (!w->isChild()) ActivateAfterLoss(hwnd, true);
        return wasVisible;
    }
    if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        w = Find(hwnd);
        if (!w) return wasVisible;
        ShowState(*w, true);
        if (!w->isChild()) BringToTopOfBand(hwnd);
        // A child of a hidden parent gets its bit but no paint, since it does not show yet.
        if (IsShown(*w)) InvalidateTree(*w);
    }
    w = Find(hwnd);
    // Also reached when the window was already visible, so a repeated SW_SHOW still activates it.
    // Children and disabled windows are not activated.
    if (w && !w->isChild() && ActivatingShow(command) && w->enabledBit()) Activate(hwnd, WA_ACTIVE, false);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    if (const WindowKind* k = KindOf(hwnd)) return k->isVisible(hwnd);
    Window* w = Find(hwnd);
    return (w && IsShown(*w)) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. If the state does not change, no message is
// sent: enabling an enabled window just returns FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = w->enabledBit() ? FALSE : TRUE;
    if ((enable != 0) == !wasDisabled) return wasDisabled;
    if (enable) w->style &= ~DWORD(WS_DISABLED);
    else w->style |= WS_DISABLED;
    EnableChanged(hwnd, enable != 0);
    if (Find(hwnd)) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own bit only; IsEnabledChain also asks the ancestors.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return (w && w->enabledBit()) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    Rect before = w->rect;
    Rect after{x, y, x + width, y + height};
    // A negative size becomes an empty rectangle at the new origin: x 10 with width -5 gives left
    // and right both 10.
    if (after.right < after.left) after.right = after.left;
    if (after.bottom < after.top) after.bottom = after.top;
    bool shown = IsShown(*w);
    Rect oldScreen = ScreenRect(*w);
    w->rect = after;
    BumpLayout();
    if (shown) {
        // The uncovered area is repainted even when repaint is FALSE; that flag governs only the
        // moved window and its children.
        ExposeScreenArea(oldScreen);
        if (repaint) InvalidateTree(*w);
    }
    if (before.width() != after.width() || before.height() != after.height()) {
        Rect c = ClientRectLocal(*w);
        SendMessage(hwnd, WM_SIZE, 0, MAKELONG(c.width(), c.height()));
        w = Find(hwnd);
        if (!w) return TRUE;
    }
    if (before.left != after.left || before.top != after.top) {
        Rect cs = ClientScreenRect(*w);
        Rect ws = ScreenRect(*w);
        // The new origin plus the frame inset gives the client origin in the parent's coordinates.
        // Moved to (10, 20) with insets of 4 and 24, the message carries 14 and 44.
        SendMessage(hwnd, WM_MOVE, 0, MAKELONG(after.left + (cs.left - ws.left), after.top + (cs.top - ws.top)));
    }
    return TRUE;
}

// A child moves to the front of its parent's list and is not activated; a top-level window is
// activated if it shows.
BOOL BringWindowToTop(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->isChild()) {
        Window* p = Find(w->parent);
        if (!p) return FALSE;
        auto& v = p->children;
        v.erase(std::find(v.begin(), v.end(), hwnd));
        v.insert(v.begin(), hwnd);
        BumpLayout();
        if (IsShown(*w)) InvalidateTree(*w);
        return TRUE;
    }
    BringToTopOfBand(hwnd);
    if (IsShown(*w)) {
        InvalidateTree(*w);
        Activate(hwnd, WA_ACTIVE, false);
    }
    return TRUE;
}

WORD GetWindowWord(HWND hwnd, INT index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->isChild() ? w->parent : w->owner;
    case GWW_ID: return w->id;
    default: break;
    }
    // The whole word must fit in the extra bytes. With 4 bytes, index 2 works and index 3 returns
    // 0. memcpy allows odd offsets.
    if (index < 0 || size_t(index) + 2 > w->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD SetWindowWord(HWND hwnd, INT index, WORD value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    WORD prev = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_HINSTANCE: w->instance = value; return prev;
    case GWW_ID: w->id = value; return prev;
    case GWW_HWNDPARENT:
        // A child keeps its parent and a window cannot own itself; in both cases the old value is
        // returned and nothing changes.
        if (!w->isChild() && value != hwnd) w->owner = value;
        return prev;
    default: break;
    }
    if (index < 0 || size_t(index) + 2 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + index, &value, 2);
    return prev;
}

LONG GetWindowLong(HWND hwnd, INT index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWL_WNDPROC: return LONG(FarAddress(reinterpret_cast<const void*>(w->proc)));
    default: break;
    }
    if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + index, 4);
    return v;
}

LONG SetWindowLong(HWND hwnd, INT index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG prev = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        // Replaces all the style bits without WM_SHOWWINDOW or a repaint; ShowWindow does those.
        w->style = DWORD(value);
        BumpLayout();
        return prev;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        BumpLayout();
        return prev;
    case GWL_WNDPROC: {
        // A procedure by its far address, or a procedure instance.
        auto proc = reinterpret_cast<WNDPROC>(FarPointer(DWORD(value)));
        if (!proc) proc = reinterpret_cast<WNDPROC>(ProcTarget(FARPROC(value)));
        // A value that resolves to no procedure leaves the current one in place.
        if (proc) w->proc = proc;
        return prev;
    }
    default: break;
    }
    if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + index, &value, 4);
    return prev;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    return w->isChild() ? w->parent : w->owner;
}

// The sibling lists run from the top down, so GW_HWNDNEXT is the window below and GW_HWNDPREV the
// one above; past either end the result is 0.
HWND GetWindow(HWND hwnd, UINT relation) {
    // The desktop's children are the top-level windows, top of the z-order first.
    if (hwnd == GetDesktopWindow() && relation == GW_CHILD)
        return TopLevels().empty() ? 0 : TopLevels().front();
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    const std::vector<HWND>* list = &TopLevels();
    if (w->isChild()) {
        Window* p = Find(w->parent);
        if (!p) return 0;
        list = &p->children;
    }
    if (list->empty()) return 0;
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? 0 : *(it - 1);
    default: return 0;
    }
}

// Finds a parent at any depth. A window is not its own child, and ownership does not count.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->isChild()) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    // The text goes through the window procedure, so a class can handle it its own way.
    SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(FarAddress(text ? text : "")));
}

INT GetWindowText(HWND hwnd, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    // Leaves an empty string if the procedure writes nothing.
    buffer[0] = 0;
    return INT(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(FarAddress(buffer))));
}

INT GetWindowTextLength(HWND hwnd) { return INT(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
