// cursor.cpp - the cursor's position, shape and visibility.
#include "cursor.h"

#include "../internal/backend.h"
#include "../kernel/reset.h"
#include "../gdi/screen.h"
#include "input.h"
#include "window.h"

namespace plat::user {
namespace {

// System cursors have fixed handles: the low word of their IDC_ name.
constexpr WORD kFirstSystemCursor = 32512;
constexpr WORD kLastSystemCursor = 32516;

struct State {
    POINT pos{0, 0};
    HCURSOR shape = 0;
    int showCount = 0;      // shown while >= 0
    Backend* backend = nullptr;
};

State& S() {
    static State s;
    return s;
}

void ResetCursorHook() {
    Backend* b = S().backend;
    S() = State{};
    S().backend = b;
}
kernel::ResetHook g_reset(ResetCursorHook);

INT Clamp(int v, int lo, int hi) { return INT(v < lo ? lo : (v > hi ? hi : v)); }

}  // namespace

void ResetCursorState() {
    const Surface& s = gdi::TheScreen().surface;
    S().pos = POINT{INT(s.width / 2), INT(s.height / 2)};
    S().shape = kFirstSystemCursor;
    S().showCount = 0;
}

POINT CursorPosition() { return S().pos; }
bool CursorShown() { return S().showCount >= 0; }
void SetHostBackend(Backend* backend) { S().backend = backend; }
Backend* HostBackend() { return S().backend; }

void MoveCursorTo(int x, int y) {
    const Surface& s = gdi::TheScreen().surface;
    S().pos = POINT{Clamp(x, 0, s.width - 1), Clamp(y, 0, s.height - 1)};
}

}  // namespace plat::user

using namespace plat::user;

void GetCursorPos(LPPOINT pt) {
    if (pt) *pt = S().pos;
}

// The cursor goes to the point, clamped to the screen.  As on the old
// system, a move makes a WM_MOUSEMOVE for the window under the cursor (or
// the capture); setting the position it already has makes none.
void SetCursorPos(INT x, INT y) {
    POINT before = S().pos;
    MoveCursorTo(x, y);
    POINT after = S().pos;
    if (after.x == before.x && after.y == before.y) return;
    if (S().backend) S().backend->WarpPointer(after.x, after.y);
    InjectMouseMove(after.x, after.y);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR prev = S().shape;
    S().shape = cursor;
    return prev;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    // The program's modules carry no cursors; the system's are built in.
    if (instance != 0 || !IS_INTRESOURCE(name)) return 0;
    WORD id = WORD(uintptr_t(name));
    if (id < kFirstSystemCursor || id > kLastSystemCursor) return 0;
    return id;
}

INT ShowCursor(BOOL show) {
    State& s = S();
    bool wasShown = s.showCount >= 0;
    s.showCount += show ? 1 : -1;
    bool shown = s.showCount >= 0;
    if (shown != wasShown && s.backend) s.backend->ShowPointer(shown);
    return INT(s.showCount);
}
