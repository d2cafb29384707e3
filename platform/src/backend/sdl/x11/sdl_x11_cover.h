// sdl_x11_cover.h - what SDL does not do for a saver's cover window on X:
// stay mapped and on top of every other client's window, hold the keyboard
// and the pointer, and end the process cleanly when the X connection is lost.
// Only the sdl_*.cpp files include this.
#pragma once

#include <SDL.h>

#include <memory>

namespace plat::backend::x11 {

class Cover {
public:
    virtual ~Cover() = default;
    // Before the first map: a black background, so that the X server paints
    // the screen black on the map itself, and the events to watch.
    virtual void PrepareMap() = 0;
    // An X event SDL passes on (SDL_SYSWMEVENT).
    virtual void Note(const SDL_SysWMmsg& message) = 0;
    // Undoes what others did since the last call: an unmapped cover is mapped
    // again, a window above it is put below, a lost grab is taken back.
    // Also takes the grabs again now and then, since a grab can be lost
    // without an event to say so.
    virtual void Hold() = 0;
    // The grabs let go and the window unmapped, at once.
    virtual void Release() = 0;
    // Another client destroyed the window: the display makes a new cover.
    virtual bool Destroyed() const = 0;
    // How long PollInput may wait between two Holds.
    static constexpr int kHoldPeriodMs = 250;
};

// The cover for a window SDL created on X with override redirect (no window
// manager may iconify, move or restack it); nullptr when the window is not
// on X or the build has no X of its own.
std::unique_ptr<Cover> MakeCover(SDL_Window* window);

// The X screen's extent, which spans every monitor (RandR or Xinerama) as
// one desktop; empty when the video driver is not X.  SDL's own list of
// displays can miss monitors that the X server reports only through
// Xinerama.
SDL_Rect XScreenBounds();

// Makes a lost X connection call lost() and end the process with
// kStatusNoDisplay and a line on stderr, where Xlib would exit() from under
// the running threads; X protocol errors (a window of another client gone
// before a request about it arrived) are reported on stderr and survived.
// Nothing happens when the SDL video driver is not X.
void HandleXFailures(void (*lost)());
// Before SDL's X driver starts: protocol errors are reported and survived
// from the start.  SDL keeps the handler it finds as the one to put back
// when it ends, and puts it back before it closes its connections, where an
// error read only then (a wake-up SDL sent to a window another client had
// destroyed) would otherwise meet Xlib's default, which exits with 1.
void SurviveXErrorsFromTheStart();
// Errors that name this window (BadWindow, BadDrawable) are not reported:
// it is a saver host's, which destroys it when it ends its saver, so that
// requests still on their way about it fail.  0 forgets it.
void ExpectWindowToGo(unsigned long xid);

}  // namespace plat::backend::x11
