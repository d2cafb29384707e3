// dialog_box.cpp - dialogs from templates: creation, the modal loop,
// EndDialog, and the conversion of dialog units.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "../kernel/faults.h"
#include "../kernel/procs.h"
#include "../kernel/resources.h"
#include "../kernel/reset.h"
#include "../user/layout.h"
#include "../user/paint.h"
#include "../gdi/system_objects.h"
#include "../user/hooks.h"
#include "../user/nonclient.h"
#include "../gdi/screen.h"
#include "../internal/surface.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

// Pixels of the system font's dialog base units, when GDI has none to give.
constexpr SIZE kFallbackBaseUnits{8, 16};
// A size large enough that a frame fits inside it whatever its style.
constexpr int kFrameProbeSize = 1000;

// A function-local static is built at its first use, so the table is ready whichever file's
// start-up code asks for it first. Each state sits behind its own pointer and keeps its address
// while other dialogs come and go.
std::map<HWND, std::unique_ptr<DialogState>>& Dialogs() {
    static std::map<HWND, std::unique_ptr<DialogState>> dialogs;
    return dialogs;
}
// The state of a dialog being created: its window procedure adopts it at
// the first message, so the program's procedure sees every message.
std::unique_ptr<DialogState> g_pending;

// Drops the states without sending anything to their windows. The pending state goes too, or the
// next window to run the dialog procedure would adopt it.
void ResetDialogs() {
    Dialogs().clear();
    g_pending.reset();
}
kernel::ResetHook g_reset(ResetDialogs);

// Rounds halves away from zero, alike on both sides of it, for positive denominators. 3 * 6 / 4 is
// 18 / 4 = 4.5 and gives (18 + 2) / 4 = 5; -3 gives -5. The product is taken in 64 bits so that it
// cannot overflow before the division.
INT MulDivRound(int value, int numerator, int denominator) {
    long long v = (long long)value * numerator;
    long long half = denominator / 2;
    return INT(v >= 0 ? (v + half) / denominator : -((-v + half) / denominator));
}

// The low word is the width of a unit cell and the high word its height. A zero or negative part
// would collapse every converted size, so the fallback replaces both together.
SIZE SystemBaseUnits() {
    LONG units = GetDialogBaseUnits();
    SIZE s{INT(LOWORD(units)), INT(HIWORD(units))};
    if (s.cx <= 0 || s.cy <= 0) return kFallbackBaseUnits;
    return s;
}

// The frame around the client area of a window of this style: left, top,
// right and bottom insets.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    // Measures the frame by asking for the client area of a probe window at the origin. A client
    // of 4, 23 to 996, 996 would give insets of 4, 23, 4 and 4.
    Rect window{0, 0, kFrameProbeSize, kFrameProbeSize};
    Rect client = user::ClientRectForStyle(style, exStyle, window);
    return RECT{INT(client.left), INT(client.top), INT(kFrameProbeSize - client.right),
                INT(kFrameProbeSize - client.bottom)};
}

bool IsTopmost(HWND hwnd) {
    return hwnd && (DWORD(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST) != 0;
}

// Sibling windows clip one another, so a group box above the controls it
// frames would hide them: group boxes go below every other control, which
// keep their template order among themselves.  (The tab order is the
// template order whatever the stacking.)
void KeepGroupBoxesBelow(const std::vector<HWND>& controls) {
    // Raising the others from last to first leaves the first on top. With controls A, a group box
    // G, then B, B is raised, then A, and the stacking ends as A, B, G. Without a group box
    // nothing is touched.
    bool any = false;
    for (HWND c : controls) any = any || IsGroupBox(c);
    if (!any) return;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (!IsGroupBox(*it)) BringWindowToTop(*it);
}

}  // namespace

// The low four bits of a button's style hold its kind as a number, not as flags, so they are
// compared as a whole.
bool IsGroupBox(HWND hwnd) {
    return IsClass(hwnd, kButtonClass) && (DWORD(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F) == BS_GROUPBOX;
}

DialogState* FindDialog(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : it->second.get();
}

// Called by the dialog window procedure when it meets a window without a state, and by
// CreateDialogFrom for a class that never ran that procedure. Moving the state into the table
// empties g_pending, so it is adopted once; the returned pointer stays good because the object
// itself does not move.
DialogState* AdoptPendingDialog(HWND hwnd) {
    if (!g_pending || !hwnd) return nullptr;
    g_pending->hwnd = hwnd;
    user::MarkDialogWindow(hwnd);
    DialogState* s = g_pending.get();
    Dialogs()[hwnd] = std::move(g_pending);
    return s;
}

// Reached from WM_NCDESTROY. A modeless state is freed here, so a caller must not use its
// DialogState pointer afterwards; a modal one is just marked, and RunModalLoop erases it.
void ForgetDialog(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    if (it == Dialogs().end()) return;
    // A modal loop still reads the result of its dialog; it lets go itself.
    if (it->second->modal) { it->second->destroyed = true; return; }
    Dialogs().erase(it);
}

// Climbs from a control through its parents. The climb stops at the first window without WS_CHILD
// that is no dialog, since GetParent would lead from such a window to its owner, which does not
// contain it. A dialog marked destroyed is passed over.
DialogState* DialogOf(HWND hwnd) {
    while (hwnd) {
        if (DialogState* s = FindDialog(hwnd); s && !s->destroyed) return s;
        if (!(DWORD(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    return nullptr;
}

// Accepts procedures registered as dialog procedures or as exports. Another kind, or an unknown
// address, gives null, and the dialog then runs on its default handling alone.
DLGPROC DialogProcOf(FARPROC proc) {
    const kernel::ProcInfo* info = kernel::LookupProc(proc);
    if (!info || (info->kind != kernel::ProcKind::Dialog && info->kind != kernel::ProcKind::Export)) return nullptr;
    return reinterpret_cast<DLGPROC>(info->target);
}

HWND CreateDialogFrom(const kernel::DialogTemplate& t, HINSTANCE instance, HWND owner, FARPROC proc, LPARAM init,
                      bool pixels, bool modal, DLGPROC hostProc) {
    // The order below matters: the state is made first, then the window that adopts it, then the
    // controls, then WM_INITDIALOG, and the window is shown last. Whatever sends a message can run
    // the program's code, so the state is looked up again after such steps.
    if (!EnsureClasses()) return 0;
    if (owner && !IsWindow(owner)) owner = 0;
    if (owner) owner = user::TopLevelOf(owner);

    auto state = std::make_unique<DialogState>();
    state->proc = proc;
    state->hostProc = hostProc;
    state->modal = modal;
    if ((t.style & DS_SETFONT) && !t.fontName.empty()) state->font = gdi::FontFor(t.fontName.c_str(), t.pointSize);
    state->baseUnits = state->font ? gdi::FontBaseUnits(state->font) : SystemBaseUnits();
    if (state->baseUnits.cx <= 0 || state->baseUnits.cy <= 0) state->baseUnits = kFallbackBaseUnits;
    // With 4 by 8 as the base units the conversions below divide out to the same number, so pixel
    // templates pass through unchanged. For a font of 6 by 13, a template size of 100 by 50
    // becomes 150 by 81 pixels. The state keeps the real units for later conversions.
    SIZE bu = pixels ? SIZE{4, 8} : state->baseUnits;

    // Created hidden, so that the controls and the work of WM_INITDIALOG are complete before
    // anything shows. WS_VISIBLE in the template is honoured at the end.
    DWORD style = t.style & ~DWORD(WS_VISIBLE);
    DWORD exStyle = t.exStyle;
    if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    // A dialog stays above its owner; over a topmost owner it must be topmost too.
    if (IsTopmost(owner)) exStyle |= WS_EX_TOPMOST;

    // Template positions count from the owner's client area, unless DS_ABSALIGN makes them screen
    // positions. They place the dialog's client area, not its frame, which is why the insets are
    // taken off x and y and added to the size.
    POINT origin{MulDivRound(t.x, bu.cx, 4), MulDivRound(t.y, bu.cy, 8)};
    if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    RECT inset = FrameInsets(style, exStyle);
    int clientW = MulDivRound(t.cx, bu.cx, 4);
    int clientH = MulDivRound(t.cy, bu.cy, 8);
    int x = origin.x - inset.left, y = origin.y - inset.top;
    int w = clientW + inset.left + inset.right, h = clientH + inset.top + inset.bottom;

    const char* className = t.className.empty() ? kDialogClass : t.className.c_str();
    g_pending = std::move(state);
    HWND hwnd = CreateWindowEx(exStyle, className, t.caption.c_str(), style, INT(x), INT(y), INT(w), INT(h),
                               owner, 0, instance, nullptr);
    if (g_pending && hwnd) AdoptPendingDialog(hwnd);   // a class of the program's own
    // Creation may have failed before any message arrived. A state left here would be adopted by
    // an unrelated dialog window later.
    g_pending.reset();
    DialogState* s = FindDialog(hwnd);
    if (!hwnd || !s) {
        if (hwnd) DestroyWindow(hwnd);
        // Destroying the window does not free a modal state, because ForgetDialog just marks it,
        // so the failure paths erase the entry themselves. Erasing one already gone does nothing.
        Dialogs().erase(hwnd);
        return 0;
    }
    if (s->font) SendMessage(hwnd, WM_SETFONT, WPARAM(s->font), 0);

    for (const kernel::DialogItemTemplate& item : t.items) {
        DWORD itemStyle = item.style | WS_CHILD;
        // The text of an icon control names a resource. When the icon is given by number there is
        // no name, and the control gets an empty text.
        bool icon = IsClassName(item.className, kStaticClass) && (item.style & 0x0F) == SS_ICON;
        const char* text = (icon && item.iconByNumber) ? "" : item.text.c_str();
        HWND control = CreateWindowEx(0, item.className.c_str(), text, itemStyle,
                                      MulDivRound(item.x, bu.cx, 4), MulDivRound(item.y, bu.cy, 8),
                                      MulDivRound(item.cx, bu.cx, 4), MulDivRound(item.cy, bu.cy, 8), hwnd,
                                      HMENU(item.id), instance, nullptr);
        if (!control) {
            DestroyWindow(hwnd);
            Dialogs().erase(hwnd);
            return 0;
        }
        // Creating a control sends messages that may reach the program, so the pointer from before
        // is not relied on.
        s = FindDialog(hwnd);
        s->controls.push_back(control);
        if (s->font) SendMessage(control, WM_SETFONT, WPARAM(s->font), 0);
        if (icon) {
            HICON picture = item.iconByNumber ? LoadIcon(instance, MAKEINTRESOURCE(item.iconNumber))
                                              : (item.text.empty() ? 0 : LoadIcon(instance, item.text.c_str()));
            if (picture) SendMessage(control, STM_SETICON, picture, 0);
        }
        // The first default push button in the template wins; later ones do not replace it. An id
        // of 0 counts as none.
        if (IsClassName(item.className, kButtonClass) && (item.style & 0x0F) == BS_DEFPUSHBUTTON && !s->defId)
            s->defId = item.id;
    }

    KeepGroupBoxesBelow(s->controls);

    // The procedure gets the first tab stop in wParam. A nonzero answer asks for the focus to be
    // set here; zero means it has placed the focus itself, and then that control is remembered if
    // it lies inside the dialog.
    HWND first = GetNextDlgTabItem(hwnd, 0, FALSE);
    LRESULT setFocus = SendMessage(hwnd, WM_INITDIALOG, WPARAM(first), init);
    if (!IsWindow(hwnd)) {
        Dialogs().erase(hwnd);
        return 0;
    }
    s = FindDialog(hwnd);
    // The procedure may have changed what can take the focus: look again.
    if (setFocus) first = GetNextDlgTabItem(hwnd, 0, FALSE);
    if (setFocus && first) {
        SetDialogFocus(hwnd, first);
    } else {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) s->focusSave = focus;
    }
    // A procedure that called EndDialog during WM_INITDIALOG leaves the dialog hidden, so it does
    // not flash up.
    if ((t.style & WS_VISIBLE) && !s->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

INT RunModalLoop(HWND hwnd, HWND owner) {
    DialogState* s = FindDialog(hwnd);
    if (!s) return -1;
    // From here on, destroying the window keeps the state, so the result can still be read after
    // the loop.
    s->modal = true;
    bool disabledOwner = false;
    // An owner that was already disabled is left alone and not enabled at the end either. A dialog
    // opened from another thus undoes just its own change.
    if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    // A dialog ended during its creation skips this and the loop, and goes straight to its result.
    if (!s->ended && !s->destroyed) {
        if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
        s = FindDialog(hwnd);
        HWND focus = GetFocus();
        // The saved control gets the focus if the dialog is active but the focus lies outside its
        // children, as can happen when it was set up while hidden.
        if (s && s->focusSave && IsWindow(s->focusSave) && (!focus || !IsChild(hwnd, focus)) &&
            GetActiveWindow() == hwnd)
            SetFocus(s->focusSave);
    }

    MSG msg{};
    while (true) {
        // Looked up on every round, since the message just handled may have ended the dialog or
        // destroyed its window.
        s = FindDialog(hwnd);
        if (!s || s->ended || s->destroyed) break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(INT(msg.wParam));    // the program's own loop must see it too
            break;
        }
        // A message taken by a hook goes no further, and the loop tests its end condition again.
        if (user::CallMessageFilter(&msg, MSGF_DIALOGBOX)) continue;
        if (!IsDialogMessage(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    s = FindDialog(hwnd);
    // A loop left by WM_QUIT, or by a window destroyed without EndDialog, gives 0.
    INT result = (s && s->ended) ? s->result : 0;
    // The owner is enabled before the dialog is hidden, so that it can take the activation back.
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(hwnd) && s && !s->destroyed) {
        // Hidden first, then the saved pixels go back, so the dialog is no longer on the screen
        // they are copied to. The state must still exist for that, which is why destruction comes
        // after.
        ShowWindow(hwnd, SW_HIDE);
        RestoreBitsUnder(hwnd);
        if (owner && IsWindow(owner)) SetActiveWindow(owner);
        DestroyWindow(hwnd);
    } else if (owner && IsWindow(owner)) {
        SetActiveWindow(owner);
    }
    Dialogs().erase(hwnd);
    return result;
}

static void AbandonDialogsSince(const std::vector<HWND>& before) {
    // The handles are collected before any window is destroyed: destroying one can erase its entry
    // from the table, which would break a walk over it.
    g_pending.reset();
    std::vector<HWND> made;
    for (const auto& [hwnd, state] : Dialogs())
        if (std::find(before.begin(), before.end(), hwnd) == before.end()) made.push_back(hwnd);
    for (HWND hwnd : made) {
        if (IsWindow(hwnd)) {
            ShowWindow(hwnd, SW_HIDE);
            DestroyWindow(hwnd);
        }
        Dialogs().erase(hwnd);
    }
}

static bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void SaveBitsUnder(HWND hwnd) {
    DialogState* s = FindDialog(hwnd);
    Rect window;
    if (!s || !user::WindowScreenRects(hwnd, &window, nullptr)) return;
    // Pending paint is finished first, or the copy would hold stale pixels of the windows below.
    user::FlushDesktopPaint();
    const Surface& screen = gdi::TheScreen().surface;
    // Just the part on the screen is kept. A window at -10 to 90 across keeps columns 0 to 89. One
    // wholly outside leaves savedPixels empty, which RestoreBitsUnder takes as nothing to do.
    Rect r = window.intersect(screen.bounds());
    s->savedPixels.clear();
    s->savedWindow = window;
    s->savedRect = r;
    if (r.empty()) return;
    s->savedPixels.reserve(size_t(r.width()) * size_t(r.height()));
    for (int y = r.top; y < r.bottom; ++y)
        s->savedPixels.insert(s->savedPixels.end(), screen.row(y) + r.left, screen.row(y) + r.right);
}

void RestoreBitsUnder(HWND hwnd) {
    DialogState* s = FindDialog(hwnd);
    Rect window;
    if (!s || s->savedPixels.empty() || !user::WindowScreenRects(hwnd, &window, nullptr)) return;
    // A dialog that moved while it showed has the bits of another place.
    Surface& screen = gdi::TheScreen().surface;
    const Rect& r = s->savedRect;
    // The copy is used when the window stands where it stood, the area still fits the screen and
    // the pixel count matches it. Otherwise nothing is drawn, since the rows would land in the
    // wrong place or run past the surface.
    if (!SameRect(window, s->savedWindow) || !SameRect(r, r.intersect(screen.bounds())) ||
        size_t(r.width()) * size_t(r.height()) != s->savedPixels.size())
        return;
    const uint32_t* from = s->savedPixels.data();
    for (int y = r.top; y < r.bottom; ++y, from += r.width())
        std::copy(from, from + r.width(), screen.row(y) + r.left);
    // The pixels were written straight to the surface, so the area has to be reported as changed.
    gdi::TheScreen().AddDamage(r);
    s->savedPixels.clear();
}

// Takes a control as well as a dialog, because DialogOf climbs to the dialog around it. A window
// outside any dialog gets the system font's units.
SIZE DialogBaseUnitsOf(HWND hwnd) {
    if (DialogState* s = DialogOf(hwnd)) return s->baseUnits;
    return SystemBaseUnits();
}

// Class names compare without regard to case, so "Button" in a template matches "BUTTON".
bool IsClassName(const std::string& name, const char* className) {
    return lstrcmpi(name.c_str(), className) == 0;
}

}  // namespace plat::dialog

using namespace plat::dialog;

// A modal dialog that ran out of memory is taken down as if it never came
// (-1, the owner as it was): a password prompt that fails so leaves the
// saver locked, and the next key opens a new one.
INT DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc, LPARAM init) {
    if (plat::kernel::ShouldFail(plat::kernel::Fault::DialogBox)) return -1;
    const plat::kernel::DialogTemplate* t = plat::kernel::FindDialogTemplate(instance, templateName);
    if (!t) return -1;
    if (owner && !IsWindow(owner)) owner = 0;
    HWND top = owner ? plat::user::TopLevelOf(owner) : 0;
    // The owner's state and the list of dialogs are recorded before creation, as they are what the
    // failure path at the end puts back.
    const bool ownerEnabled = top && IsWindowEnabled(top);
    std::vector<HWND> before;
    for (const auto& [hwnd, state] : Dialogs()) before.push_back(hwnd);
    try {
        HWND hwnd = CreateDialogFrom(*t, instance, top, dialogProc, init, false, true);
        if (!hwnd) return -1;
        return RunModalLoop(hwnd, top);
    } catch (const std::bad_alloc&) {
        // Taken down below, outside the handler: that sends messages.
    }
    AbandonDialogsSince(before);
    if (ownerEnabled && IsWindow(top)) EnableWindow(top, TRUE);
    return -1;
}

INT DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    return DialogBoxParam(instance, templateName, owner, dialogProc, 0);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    const plat::kernel::DialogTemplate* t = plat::kernel::FindDialogTemplate(instance, templateName);
    if (!t) return 0;
    return CreateDialogFrom(*t, instance, owner, dialogProc, 0, false, false);
}

// Just marks the end and stores the result. A modal window is taken down by RunModalLoop once the
// current message returns, so the procedure can go on using it; a modeless one is hidden and its
// window stays until destroyed.
void EndDialog(HWND dialog, INT result) {
    DialogState* s = FindDialog(dialog);
    if (!s || s->destroyed) return;
    s->ended = true;
    s->result = result;
    if (!s->modal) {
        ShowWindow(dialog, SW_HIDE);
        return;
    }
    // Wakes the modal loop when the end comes from outside its own dispatch.
    PostMessage(dialog, WM_NULL, 0, 0);
}

// Converts in place, horizontal edges by quarters and vertical ones by eighths of the base units.
// With units of 8 by 16, the corner 10, 20 becomes 20, 40.
void MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return;
    SIZE bu = DialogBaseUnitsOf(dialog);
    rect->left = MulDivRound(rect->left, bu.cx, 4);
    rect->right = MulDivRound(rect->right, bu.cx, 4);
    rect->top = MulDivRound(rect->top, bu.cy, 8);
    rect->bottom = MulDivRound(rect->bottom, bu.cy, 8);
}
