// window_registry.cpp - window handles, the window table and the classes.
#include <array>
#include <cstring>
#include <deque>

#include "../kernel/faults.h"
#include "../kernel/reset.h"
#include "layout.h"
#include "screen_cover.h"
#include "window.h"
#include "window_table.h"
#include "window_kinds.h"

namespace plat::user {
namespace {

// Handles below 0x0100 are never given out. The table has a slot for each of the 0x10000 handle
// values, which is why lookups index it without a range check.
constexpr HWND kFirstHandle = 0x0100;
constexpr size_t kHandleSpace = 0x10000;

struct Registry {
    std::vector<std::unique_ptr<Window>> table = std::vector<std::unique_ptr<Window>>(kHandleSpace);
    HWND next = kFirstHandle;
    std::vector<HWND> topLevels;
    std::deque<WindowClass> classes;   // a deque: windows keep pointers to their class
    ATOM nextAtom = 0xC000;
    uint64_t layout = 1;
};

// Built on first use, so static initialisers in other files can call in before this file's own
// have run.
Registry& R() {
    static Registry r;
    return r;
}

// The slots are emptied but the table keeps its size, since Find indexes it directly. Windows go
// before the classes they point to. The layout version moves on instead of restarting, so a
// version remembered from before the reset no longer matches.
void ResetRegistry() {
    Registry& r = R();
    for (auto& w : r.table) w.reset();
    r.next = kFirstHandle;
    r.topLevels.clear();
    r.classes.clear();
    r.nextAtom = 0xC000;
    ++r.layout;
}
kernel::ResetHook g_reset(ResetRegistry);

bool SameName(const std::string& a, LPCSTR b) {
    return lstrcmpi(a.c_str(), b) == 0;
}

// Parent first, then each child's subtree in list order; a handle without a record is skipped.
void Collect(HWND hwnd, std::vector<HWND>& out) {
    Window* w = Find(hwnd);
    if (!w) return;
    out.push_back(hwnd);
    for (HWND c : w->children) Collect(c, out);
}

}  // namespace

// The table keeps ownership: the pointer is good until Forget or a reset. Windows of a registered
// kind have no record here and give nullptr.
Window* Find(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    return R().table[hwnd].get();
}

HWND Adopt(std::unique_ptr<Window> window) {
    Registry& r = R();
    // Increasing handles, wrapping only past free ones, so that a handle a
    // program still holds never names a newer window.
    for (size_t tries = 0; tries < kHandleSpace; ++tries) {
        HWND h = r.next;
        // Advanced before the slot is tested, so a freed handle is not reused until the counter
        // has gone round: after 0xFFFF comes 0, which becomes 0x0100.
        r.next = HWND(r.next + 1);
        if (r.next == 0) r.next = kFirstHandle;
        // In a module's process the saver's window is taken: its handle names it.
        if (h == 0 || r.table[h] || KindOf(h)) continue;
        window->hwnd = h;
        r.table[h] = std::move(window);
        return h;
    }
    // No handle was free; the window passed in is destroyed on return.
    return 0;
}

// Frees the record and its side tables only; the handle must be taken out of its parent's or the
// top-level list separately, by RemoveFromParent.
void Forget(HWND hwnd) {
    if (!hwnd) return;
    ForgetWindowState(hwnd);
    R().table[hwnd].reset();
}

// Front is topmost: the hit test walks from the front. Code that reorders the list calls
// BumpLayout itself.
std::vector<HWND>& TopLevels() { return R().topLevels; }

void BumpLayout() {
    ++R().layout;
    FollowScreenCover();
}

std::vector<HWND> AllWindowsInOrder() {
    std::vector<HWND> out;
    for (HWND h : R().topLevels) Collect(h, out);
    return out;
}

const WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    Registry& r = R();
    if (IS_INTRESOURCE(name)) {
        // An atom arrives as a pointer whose value is the number itself, so it must not be read as
        // a string.
        WORD atom = WORD(uintptr_t(name));
        for (auto& c : r.classes)
            if (c.registered && c.atom == atom) return &c;
        return nullptr;
    }
    // The program's own classes first, then the system's.
    for (auto& c : r.classes)
        if (c.registered && c.instance == instance && instance != 0 && SameName(c.name, name)) return &c;
    for (auto& c : r.classes)
        if (c.registered && (c.instance == 0 || (c.style & CS_GLOBALCLASS)) && SameName(c.name, name)) return &c;
    // Last resort: a class of that name registered by any other instance.
    for (auto& c : r.classes)
        if (c.registered && SameName(c.name, name)) return &c;
    return nullptr;
}

}  // namespace plat::user

namespace plat::user {
uint64_t LayoutVersion() { return user::R().layout; }
}  // namespace plat::user

using namespace plat::user;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // The system's own classes (instance 0) are not the program's uses of
    // the call: an injected failure is meant for the program.
    if (wc->hInstance != 0 && plat::kernel::ShouldFail(plat::kernel::Fault::RegisterClass)) return 0;
    if (IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == 0) return 0;
    Registry& r = R();
    // A duplicate needs the same instance and the same name, ignoring case; two instances may each
    // register "Main".
    for (auto& c : r.classes)
        if (c.registered && c.instance == wc->hInstance && SameName(c.name, wc->lpszClassName)) return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.clsExtra = wc->cbClsExtra < 0 ? 0 : wc->cbClsExtra;
    c.wndExtra = wc->cbWndExtra < 0 ? 0 : wc->cbWndExtra;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c.menuName = wc->lpszMenuName;
    c.atom = r.nextAtom++;
    r.classes.push_back(std::move(c));
    return r.classes.back().atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    Registry& r = R();
    for (auto& c : r.classes) {
        if (!c.registered || c.instance != instance || !className) continue;
        bool match = IS_INTRESOURCE(className) ? c.atom == WORD(uintptr_t(className)) : SameName(c.name, className);
        if (!match) continue;
        // Windows refer to their class by address, so every slot is checked for this very entry.
        for (auto& w : r.table)
            if (w && w->cls == &c) return FALSE;   // still in use
        // Only flagged, because erasing from the deque could move other classes that windows point
        // to. Registering the name again adds a new entry with a new atom.
        c.registered = false;
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc) {
    const WindowClass* c = FindClass(className, instance);
    if (!c || !wc) return FALSE;
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = INT(c->clsExtra);
    wc->cbWndExtra = INT(c->wndExtra);
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // The name pointers lead into the stored class, not to copies; they last until a reset clears
    // the classes.
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

INT GetClassName(HWND hwnd, LPSTR buffer, INT size) {
    Window* w = Find(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // Leaves room for the terminator: "Button" with size 5 gives "Butt" and returns 4.
    size_t n = std::min<size_t>(w->cls->name.size(), size_t(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return INT(n);
}
