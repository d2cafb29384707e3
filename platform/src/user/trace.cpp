// trace.cpp - the message trace: one line per message sent, posted or
// dispatched.  Keyboard messages bound for a password edit (or sent while
// the focus is in one) show their parameters as '*': a trace never holds
// what a user typed into a password.
#include "trace.h"

#include <cstdio>
#include <cstring>

#include "../kernel/reset.h"
#include "activation.h"
#include "clock.h"
#include "window.h"

namespace plat::user::trace {
namespace {

// Writes message traffic as text lines to a file that stays open between calls. Opening a trace
// closes the previous one, and a null file pointer is the single sign that tracing is off. For
// each line the message number is turned into a name or a hex number, then keyboard messages are
// checked against the receiving window and the focus window before their parameters are printed. A
// kernel reset closes the file, so tracing resumes only after another open.
struct Name {
    UINT message;
    const char* name;
};
// Searched from the top, one entry at a time, so the order has no meaning as long as each number
// appears once. A message left out is still traced, by its number.
constexpr Name kNames[] = {
    {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETREDRAW, "WM_SETREDRAW"},
    {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
    {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUERYENDSESSION, "WM_QUERYENDSESSION"},
    {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_CTLCOLOR, "WM_CTLCOLOR"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
    {WM_CANCELMODE, "WM_CANCELMODE"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"}, {WM_DRAWITEM, "WM_DRAWITEM"},
    {WM_SETFONT, "WM_SETFONT"}, {WM_GETFONT, "WM_GETFONT"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}, {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"},
    {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_GETDLGCODE, "WM_GETDLGCODE"},
    {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
    {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"}, {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
    {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_DEADCHAR, "WM_DEADCHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"},
    {WM_SYSDEADCHAR, "WM_SYSDEADCHAR"}, {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"},
    {WM_VSCROLL, "WM_VSCROLL"}, {WM_INITMENU, "WM_INITMENU"}, {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
    {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_ENTERIDLE, "WM_ENTERIDLE"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
    {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"},
    {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
};

std::FILE* g_file = nullptr;

// Tests the whole range, both ends included, so a keyboard message that has no name in the table
// is masked as well.
bool IsKeyboardMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

bool (*g_isPassword)(HWND) = nullptr;   // set once at start, kept across resets

// A window counts if the installed query says so, or if its class is EDIT in any letter case and
// it has ES_PASSWORD. The style test works even with no query installed, and a handle that finds
// no window is not a password edit.
bool IsPasswordEdit(HWND hwnd) {
    user::Window* w = user::Find(hwnd);
    if (!w) return false;
    if (g_isPassword && g_isPassword(hwnd)) return true;
    return lstrcmpi(w->cls->name.c_str(), "EDIT") == 0 && (w->style & ES_PASSWORD);
}

void CloseHook() { Close(); }
kernel::ResetHook g_reset(CloseHook);

}  // namespace

void SetPasswordQuery(bool (*isPassword)(HWND)) { g_isPassword = isPassword; }

void Open(const std::string& path) {
    // Closing first keeps a second open from leaking the earlier file, and means an empty path
    // simply turns tracing off.
    Close();
    if (path.empty()) return;
    g_file = std::fopen(path.c_str(), "w");
    // The pointer stays null after a failed open, so the program runs on without a trace.
    if (!g_file) std::fprintf(stderr, "tessaly: can't write the trace to %s\n", path.c_str());
}

void Close() {
    if (g_file) std::fclose(g_file);
    // Clearing the pointer makes a repeated close do nothing and stops Message from writing to a
    // closed file.
    g_file = nullptr;
}

bool Enabled() { return g_file != nullptr; }

const char* MessageName(UINT message) {
    for (const auto& n : kNames)
        if (n.message == message) return n.name;
    return nullptr;
}

void Message(const char* how, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_file) return;
    // Lives as long as the line being written, because known may point into it. The longest usual
    // result, such as "0x0400", needs seven bytes.
    char name[16];
    const char* known = MessageName(message);
    if (!known) {
        std::snprintf(name, sizeof name, "0x%04X", unsigned(message));
        known = name;
    }
    // The range test comes first, so other messages skip both window lookups.
    bool secret = IsKeyboardMessage(message) && (IsPasswordEdit(hwnd) || IsPasswordEdit(user::FocusWindowNow()));
    if (secret) {
        // Both parameters are masked, since lParam of a key message holds the scan code and would
        // tell the key as well as wParam does.
        std::fprintf(g_file, "%u %s %04X %s * *\n", unsigned(clock::Now()), how, unsigned(hwnd), known);
    } else {
        std::fprintf(g_file, "%u %s %04X %s %04X %08X\n", unsigned(clock::Now()), how, unsigned(hwnd), known,
                     unsigned(wParam), unsigned(DWORD(lParam)));
    }
    // Flushing each line keeps the trace complete up to the last message if the program crashes.
    std::fflush(g_file);
}

}  // namespace plat::user::trace
