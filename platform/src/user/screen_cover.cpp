// screen_cover.cpp - whether the program covers the screen, and the host
// backend told so as soon as the windows' layout changes.
#include "screen_cover.h"

#include "../gdi/screen.h"
#include "../internal/backend.h"
#include "cursor.h"
#include "window.h"

namespace plat::user {

// A shown top-level pop-up in the top-most band whose rectangle holds the
// whole screen: the saver's window, whatever the command line said.
bool ProgramCoversScreen() {
    const Rect screen = gdi::TheScreen().surface.bounds();
    for (HWND h : TopLevels()) {
        const Window* w = Find(h);
        if (!w || w->destroying || !w->visibleBit() || !(w->style & WS_POPUP) || !(w->exStyle & WS_EX_TOPMOST))
            continue;
        const Rect r = ScreenRect(*w);
        if (r.left <= screen.left && r.top <= screen.top && r.right >= screen.right && r.bottom >= screen.bottom)
            return true;
    }
    return false;
}

void FollowScreenCover() {
    if (Backend* b = HostBackend()) b->Cover(ProgramCoversScreen());
}

}  // namespace plat::user
