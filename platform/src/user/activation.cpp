// activation.cpp - the active window, the focus and the capture.
//
// A change of activation asks the window losing it first: a FALSE answer
// to WM_NCACTIVATE keeps the activation where it is.  Then, in this order:
// WM_ACTIVATE (WA_INACTIVE) to the old window; to the new one WM_ACTIVATEAPP
// (when the program had no active window), WM_NCACTIVATE, WM_ACTIVATE, and
// the focus follows from DefWindowProc(WM_ACTIVATE).
#include <algorithm>

#include "../kernel/reset.h"
#include "activation.h"
#include "layout.h"
#include "window.h"

namespace plat::user {

bool g_appActive = true;

namespace {

// Windows are kept as handles, with 0 for none, because a message sent from here may destroy one;
// Find tells whether a handle still stands for a window.
struct State {
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    HWND savedActive = 0;    // the window active when the host took the focus
};

State& S() {
    static State s;
    return s;
}

void ResetActivation() {
    S() = State{};
    g_appActive = true;
}
kernel::ResetHook g_reset(ResetActivation);

// Climbs from h through its parents for as long as each is a child window. A window lies within
// itself, but an owned top-level window does not lie within its owner.
bool Within(HWND h, HWND ancestor) {
    if (!ancestor) return false;
    for (Window* w = Find(h); w; w = w->isChild() ? Find(w->parent) : nullptr)
        if (w->hwnd == ancestor) return true;
    return false;
}

bool Activatable(const Window& w, HWND except) {
    return w.hwnd != except && !w.destroying && !w.isChild() && w.visibleBit() && w.enabledBit();
}

// The focus is cleared before WM_KILLFOCUS goes out, so the handler sees no focus, and a focus it
// sets itself is not wiped afterwards.
void KillFocusWithin(HWND tree, HWND next) {
    State& s = S();
    if (!s.focus || !Within(s.focus, tree)) return;
    HWND old = s.focus;
    s.focus = 0;
    SendMessage(old, WM_KILLFOCUS, WPARAM(next), 0);
}

}  // namespace

HWND ActiveWindowNow() { return S().active; }
HWND FocusWindowNow() { return S().focus; }
HWND CaptureWindowNow() { return S().capture; }

// Returns false only when the old window refuses and force is not set. True doesn't promise that
// hwnd is active: a handler may have destroyed it or moved the activation on during the messages.
bool Activate(HWND hwnd, UINT how, bool force, bool sendAppMessage) {
    State& s = S();
    hwnd = TopLevelOf(hwnd);
    if (hwnd == s.active) return true;
    HWND old = s.active;
    if (old && Find(old)) {
        LRESULT r = SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (r == 0 && !force && Find(old)) return false;   // the window keeps the activation
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, 0));
        KillFocusWithin(old, 0);
    }
    // Set before the new window gets its messages, so its handlers already see it as active and
    // the checks below can tell whether one of them changed that.
    s.active = hwnd;
    if (!hwnd) return true;
    if (sendAppMessage && !old) SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    // WM_ACTIVATEAPP may have destroyed the window or activated another; the rest of the sequence
    // would then reach the wrong window, so it is dropped.
    if (!Find(hwnd) || s.active != hwnd) return true;
    BringToTopOfBand(hwnd);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (!Find(hwnd) || s.active != hwnd) return true;
    SendMessage(hwnd, WM_ACTIVATE, how, MAKELONG(old, 0));
    return true;
}

bool Activate(HWND hwnd, UINT how, bool force) { return Activate(hwnd, how, force, true); }

HWND NextActivatable(HWND from, bool forward) {
    auto& tl = TopLevels();
    if (tl.empty()) return 0;
    size_t n = tl.size();
    size_t start = size_t(std::find(tl.begin(), tl.end(), from) - tl.begin());
    if (start >= n) start = 0;
    // With four windows and start 0, going backward tries 3, 2, 1, then 0: the starting window
    // comes last, so it is found again when no other qualifies.
    for (size_t k = 1; k <= n; ++k) {
        size_t i = forward ? (start + k) % n : (start + n - k) % n;
        Window* w = Find(tl[i]);
        if (w && Activatable(*w, 0)) return w->hwnd;
    }
    return 0;
}

void ActivateAfterLoss(HWND leaving, bool notify) {
    State& s = S();
    if (!s.active || !Within(s.active, leaving)) return;
    Window* w = Find(leaving);
    HWND next = 0;
    if (w && w->owner) {
        Window* o = Find(w->owner);
        if (o && Activatable(*o, leaving)) next = o->hwnd;
    }
    if (!next) {
        // Nothing in this loop sends a message, so the list can be walked without the copy that
        // HostDeactivate takes.
        for (HWND h : TopLevels()) {
            Window* c = Find(h);
            if (c && Activatable(*c, leaving) && !Within(h, leaving) && c->owner != leaving) {
                next = h;
                break;
            }
        }
    }
    if (notify) {
        // Hidden, not destroyed: it hears that it lost the activation, and
        // may not refuse.
        Activate(next, WA_ACTIVE, true, false);
        if (!next) s.active = 0;
        return;
    }
    KillFocusWithin(leaving, 0);
    // With no active window left, Activate has no old one to ask or notify. The false for
    // sendAppMessage below keeps it from taking this for the program becoming active and sending
    // WM_ACTIVATEAPP.
    s.active = 0;
    if (next) Activate(next, WA_ACTIVE, true, false);
}

void ActivateAfterLoss(HWND leaving) { ActivateAfterLoss(leaving, false); }

void FocusLost(HWND dying) {
    State& s = S();
    KillFocusWithin(dying, 0);
    if (s.capture && Within(s.capture, dying)) s.capture = 0;
}

void Forgotten(HWND hwnd) {
    State& s = S();
    if (s.active == hwnd) s.active = 0;
    if (s.focus == hwnd) s.focus = 0;
    if (s.capture == hwnd) s.capture = 0;
    if (s.savedActive == hwnd) s.savedActive = 0;
}

void HostDeactivate() {
    State& s = S();
    if (!g_appActive) return;
    HWND old = s.active;
    if (old) {
        // On a refusal g_appActive stays true, so a later HostActivate returns at once.
        if (SendMessage(old, WM_NCACTIVATE, FALSE, 0) == 0 && Find(old)) return;   // refused
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
        KillFocusWithin(old, 0);
        s.active = 0;
    }
    g_appActive = false;
    // The messages above may have destroyed this window; HostActivate looks it up again before
    // using it.
    s.savedActive = old;
    // A copy, since the handlers may create, destroy or reorder windows while it is walked.
    std::vector<HWND> tops = TopLevels();
    for (HWND h : tops)
        if (Find(h)) SendMessage(h, WM_ACTIVATEAPP, FALSE, 0);
}

void HostActivate() {
    State& s = S();
    if (g_appActive) return;
    g_appActive = true;
    std::vector<HWND> tops = TopLevels();
    for (HWND h : tops)
        if (Find(h)) SendMessage(h, WM_ACTIVATEAPP, TRUE, 0);
    HWND target = s.savedActive;
    Window* w = Find(target);
    if (!w || !Activatable(*w, 0)) target = NextActivatable(0, true);
    s.savedActive = 0;
    // WM_ACTIVATEAPP has already gone to the top-level windows, hence the false. A handler may
    // also have activated the target by then.
    if (target && s.active != target) Activate(target, WA_ACTIVE, true, false);
}

bool EnableChanged(HWND hwnd, bool enabled) {
    State& s = S();
    if (enabled) return false;
    // Read before KillFocusWithin clears the focus; the caller learns from it whether the disabled
    // window or a child of it had the focus.
    bool had = s.focus && Within(s.focus, hwnd);
    KillFocusWithin(hwnd, 0);
    if (s.capture && Within(s.capture, hwnd)) s.capture = 0;
    return had;
}

}  // namespace plat::user

using namespace plat::user;

HWND SetFocus(HWND hwnd) {
    State& s = S();
    HWND prev = s.focus;
    if (hwnd == prev) return prev;
    if (hwnd) {
        Window* w = Find(hwnd);
        if (!w || w->destroying) return 0;
        HWND top = plat::user::TopLevelOf(hwnd);
        if (top != s.active) {
            if (!Activate(top, WA_ACTIVE, false)) return 0;
            if (s.focus == hwnd) return prev;
            // Activation may have moved the focus, usually to the top-level window through
            // DefWindowProc. Reading it again sends WM_KILLFOCUS to the window that holds it now,
            // not to the earlier one.
            prev = s.focus;
        }
    }
    if (prev && Find(prev)) {
        s.focus = 0;
        SendMessage(prev, WM_KILLFOCUS, WPARAM(hwnd), 0);
    }
    if (hwnd && !Find(hwnd)) return prev;
    s.focus = hwnd;
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, WPARAM(prev), 0);
    return prev;
}

HWND GetFocus(void) { return S().focus; }
HWND GetActiveWindow(void) { return S().active; }

// Returns the previously active window even if it refused to give way, so the result doesn't show
// whether the change took place.
HWND SetActiveWindow(HWND hwnd) {
    HWND prev = S().active;
    Window* w = Find(hwnd);
    if (!w) return 0;
    Activate(hwnd, WA_ACTIVE, false);
    return prev;
}

HWND SetCapture(HWND hwnd) {
    HWND prev = S().capture;
    S().capture = Find(hwnd) ? hwnd : 0;
    return prev;
}

void ReleaseCapture(void) { S().capture = 0; }
HWND GetCapture(void) { return S().capture; }
