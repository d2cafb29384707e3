// sdl_x11_sent_events.h - events another client sends (XSendEvent) are not
// the X server's word: about the cover's place, size, mapping, stacking and
// focus they are dropped as they are read, before SDL or the cover sees
// them (a sent unmap SDL waits for is let through, and the cover ignores
// it).  Only the sdl_*.cpp files include this.
#pragma once

namespace plat::backend::x11 {

// From now on, on this X connection (an Xlib Display*), sent structure,
// visibility and focus events are dropped; once is enough.  Only the saver's
// cover asks it: a window manager's sent ConfigureNotify is how an ordinary
// window learns where its frame put it.
void DropSentWindowEvents(void* display);

}  // namespace plat::backend::x11
