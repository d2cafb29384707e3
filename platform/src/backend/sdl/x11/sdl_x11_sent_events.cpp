// sdl_x11_sent_events.cpp - sent window events dropped in Xlib's conversion
// of what the server wrote, the one place every event of a connection
// passes before anyone queues or reads it.
#include "sdl_x11_sent_events.h"

#include <SDL_syswm.h>

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace plat::backend::x11 {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The event types whose sent copies are dropped: what they say of a window
// (where it is, how big, mapped, above what, focused) is the server's alone.
// A sent UnmapNotify is kept: SDL hides a window it destroys by withdrawing
// it, which sends one, and waits for it (for a window another client
// destroyed, that one is all that ever comes).  SDL only marks the window
// hidden on one, and the cover ignores it.
constexpr int kDropped[] = {ConfigureNotify, MapNotify,        ReparentNotify, CirculateNotify, GravityNotify,
                            DestroyNotify,   VisibilityNotify, FocusIn,        FocusOut};

// Xlib's own conversions, which the filter runs first; one connection only
// (the saver has one, SDL's).
WireToEvent g_convert[LASTEvent] = {};
Display* g_display = nullptr;

Bool ConvertUnlessSent(Display* display, XEvent* out, xEvent* wire) {
    const int type = wire->u.u.type & 0x7F;
    const WireToEvent convert = type < LASTEvent ? g_convert[type] : nullptr;
    if (!convert || !convert(display, out, wire)) return False;
    return out->xany.send_event ? False : True;   // False: Xlib drops the event
}

}  // namespace

void DropSentWindowEvents(void* connection) {
    auto* display = static_cast<Display*>(connection);
    if (!display || g_display == display) return;
    g_display = display;
    for (int type : kDropped) g_convert[type] = XESetWireToEvent(display, type, ConvertUnlessSent);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
void DropSentWindowEvents(void*) {}
}  // namespace plat::backend::x11

#endif
