// screen_cover.cpp - whether the program covers the screen, as the host
// window's kind follows it.
#include "../gdi/screen.h"
#include "../user/window.h"
#include "session_internal.h"

namespace plat {

// A shown top-level pop-up in the top-most band whose rectangle holds the
// whole screen: the saver's window, whatever the command line said.
bool ProgramCoversScreen() {
    const Rect screen = TheScreen().surface.bounds();
    for (HWND h : user::TopLevels()) {
        const user::Window* w = user::Find(h);
        if (!w || !w->visibleBit() || !(w->style & WS_POPUP) || !(w->exStyle & WS_EX_TOPMOST)) continue;
        const Rect r = user::ScreenRect(*w);
        if (r.left <= screen.left && r.top <= screen.top && r.right >= screen.right && r.bottom >= screen.bottom)
            return true;
    }
    return false;
}

}  // namespace plat
