// system_menu.cpp - the system menu of a window: the standard one, a
// window's private copy that a program may grey items of, and the check
// the system makes before it carries out a system command.
#include <map>
#include <string>
#include <vector>

#include "system_menu.h"

#include "../kernel/reset.h"
#include "nonclient.h"

namespace plat::user {
namespace {

// Builds system menus from a window's style and keeps a private copy once a program asks for one.
// Two maps work together: one leads from a window to its menu handle, the other from the handle to
// the items. Greying changes only the copy, which then decides both what is shown and which system
// commands are allowed. Windows without a copy get a list computed afresh from their present
// style. Forgetting a window's copy removes it from both maps and brings that computed list back.
constexpr HMENU kFirstMenuHandle = 0x0101;
// The bits EnableMenuItem may change and SysCommandEnabled tests; the rest, such as MF_SEPARATOR,
// stay as built.
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED;

struct MenuItem {
    UINT command;    // 0 for a separator
    UINT flags;
    // Points at a string literal, so copying an item copies only the pointer and nothing has to be
    // freed.
    const char* text;
};

struct Menu {
    HWND window = 0;
    std::vector<MenuItem> items;
};

std::map<HMENU, Menu>& Menus() {
    static std::map<HMENU, Menu> menus;
    return menus;
}
std::map<HWND, HMENU>& Copies() {
    static std::map<HWND, HMENU> copies;
    return copies;
}
HMENU g_nextHandle = kFirstMenuHandle;

void ResetMenus() {
    Menus().clear();
    Copies().clear();
    g_nextHandle = kFirstMenuHandle;
}
kernel::ResetHook g_reset(ResetMenus);

HMENU NewHandle() {
    // Handles only grow, so one a program still holds never comes back.
    for (int tries = 0; tries < 0x10000; ++tries) {
        HMENU h = g_nextHandle++;
        // The counter skips 0 on wrapping, since 0 means no menu; handles still in the map are
        // passed over below.
        if (g_nextHandle == 0) g_nextHandle = kFirstMenuHandle;
        if (h != 0 && !Menus().count(h)) return h;
    }
    return 0;
}

bool HasDialogMenu(HWND hwnd) {
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    // A caption includes the WS_DLGFRAME bit, so a captioned popup without a sizing border counts
    // as a dialog here.
    return IsDialogWindow(hwnd) || (ex & WS_EX_DLGMODALFRAME) ||
           ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME) && (style & WS_POPUP));
}

std::vector<MenuItem> StandardItems(HWND hwnd) {
    if (HasDialogMenu(hwnd)) return {{SC_MOVE, MF_ENABLED, "&Move"}, {SC_CLOSE, MF_ENABLED, "&Close\tAlt+F4"}};
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    bool child = style & WS_CHILD;
    auto state = [](bool on) { return on ? UINT(MF_ENABLED) : UINT(MF_GRAYED); };
    // True for a minimized or a maximized window. A maximized one thus gets Restore enabled and
    // Move, Size and Maximize greyed, while Minimize still depends on its box and on the window
    // not being a child.
    bool sized = style & (WS_MINIMIZE | WS_MAXIMIZE);
    return {
        {SC_RESTORE, state(sized), "&Restore"},
        {SC_MOVE, state(!(style & WS_MAXIMIZE)), "&Move"},
        {SC_SIZE, state((style & WS_THICKFRAME) && !sized), "&Size"},
        {SC_MINIMIZE, state(!child && (style & WS_MINIMIZEBOX) && !(style & WS_MINIMIZE)), "Mi&nimize"},
        {SC_MAXIMIZE, state(!child && (style & WS_MAXIMIZEBOX) && !(style & WS_MAXIMIZE)), "Ma&ximize"},
        {0, MF_SEPARATOR, ""},
        {SC_CLOSE, MF_ENABLED, child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4"},
        {0, MF_SEPARATOR, ""},
        {SC_TASKLIST, MF_ENABLED, "S&witch To...\tCtrl+Esc"},
    };
}

// The pointer leads into the stored vector and is good only until that menu is erased. Separators
// have command 0 and can be reached by position only.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
    auto it = Menus().find(menu);
    if (it == Menus().end()) return nullptr;
    auto& items = it->second.items;
    if (flags & MF_BYPOSITION) return item < items.size() ? &items[item] : nullptr;
    for (MenuItem& m : items)
        if (m.command != 0 && m.command == item) return &m;
    return nullptr;
}

}  // namespace

std::vector<SystemMenuEntry> SystemMenuEntries(HWND hwnd) {
    std::vector<SystemMenuEntry> out;
    auto it = Copies().find(hwnd);
    auto m = it == Copies().end() ? Menus().end() : Menus().find(it->second);
    std::vector<MenuItem> items = m == Menus().end() ? StandardItems(hwnd) : m->second.items;
    for (const MenuItem& item : items) out.push_back(SystemMenuEntry{item.command, item.flags, item.text});
    return out;
}

void ForgetSystemMenu(HWND hwnd) {
    auto it = Copies().find(hwnd);
    if (it == Copies().end()) return;
    // The menu goes first because its handle is read from the entry erased next.
    Menus().erase(it->second);
    Copies().erase(it);
}

}  // namespace plat::user

namespace plat::user {
bool SysCommandEnabled(HWND hwnd, UINT command) {
    auto it = user::Copies().find(hwnd);
    if (it == user::Copies().end()) return true;    // the standard menu greys nothing that matters
    // The system uses the low four bits of a system command itself, so 0xF012 must be looked up as
    // SC_MOVE, 0xF010. A command the copy doesn't list counts as allowed.
    user::MenuItem* item = user::FindItem(it->second, command & 0xFFF0, MF_BYCOMMAND);
    return !item || !(item->flags & user::kStateMask);
}
}  // namespace plat::user

using namespace plat::user;

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!hwnd || !IsWindow(hwnd)) return 0;
    if (revert) {
        ForgetSystemMenu(hwnd);
        return 0;
    }
    auto it = Copies().find(hwnd);
    if (it != Copies().end()) return it->second;
    HMENU h = NewHandle();
    if (!h) return 0;
    // The item states are fixed from the style at this moment; a later style change does not reach
    // the copy.
    Menus()[h] = Menu{hwnd, StandardItems(hwnd)};
    Copies()[hwnd] = h;
    return h;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* m = FindItem(menu, item, flags);
    if (!m) return -1;
    UINT previous = m->flags & kStateMask;
    // MF_ENABLED is zero, so passing it clears both state bits. For a greyed item that call
    // returns MF_GRAYED, while a missing item gave -1 above.
    m->flags = (m->flags & ~kStateMask) | (flags & kStateMask);
    return BOOL(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* m = FindItem(menu, item, flags);
    return m ? m->flags : UINT(0xFFFF);
}

INT GetMenuItemCount(HMENU menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? -1 : INT(it->second.items.size());
}
