// sdl_cover.h - the one window of the program's own display: configure
// mode's ordinary window, or the saver's cover.
//
// What the window is follows what the program shows, not its command line.
// While the program shows a top-most pop-up over the whole screen (the
// saver's window), the window is a cover: borderless, over all the host's
// monitors, on top of every other window, with the keyboard and the pointer
// grabbed, so that key combinations the host desktop would take (switching
// windows, say) reach the program instead; when that pop-up is hidden, the
// cover goes at once, before anything else of the run ends.  Otherwise
// (configure mode) it is an ordinary window of the screen's size, made when
// there is first something to show.
//
// On X the cover is override-redirect and held through Xlib
// (x11/sdl_x11_cover.cpp); it is black from the moment it maps, and no
// full-screen mode change is waited for on the way in or out.  Elsewhere it
// is SDL's full-screen desktop window with SDL's grabs.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <memory>

#include "tessaly/module_image.h"
#include "sdl_presenter.h"
#include "x11/sdl_x11_cover.h"

namespace plat::backend::sdl {

class CoverableWindow {
public:
    // desktop: all the host's monitors; w x h: the ordinary window's size in
    // host pixels.  The presenter is detached before a window goes.
    CoverableWindow(Presenter& presenter, SDL_Rect desktop, int w, int h, const ModuleImage* program)
        : presenter_(presenter), desktop_(desktop), w_(w), h_(h), program_(program) {}
    ~CoverableWindow();
    CoverableWindow(const CoverableWindow&) = delete;
    CoverableWindow& operator=(const CoverableWindow&) = delete;

    SDL_Window* window() const { return window_; }

    // Each of these returns true when a window has been made or shown, which
    // the display then starts to show the screen in.
    //
    // Configure mode's window: the screen at its own size, centred, with the
    // window manager's frame.  Never made once the program has covered the
    // screen: what follows a cover is the run's end.
    bool MakeOrdinary();
    // The cover: one borderless window over the bounding box of all monitors.
    bool StartCover();
    // Uncovered at once: the window goes before the run's other teardown.
    void EndCover();
    // Undoes what other clients did to the cover; one that destroyed the
    // window gets a new one (true), with the picture to be sent again.
    bool HoldCover();
    // On X the cover is held now and then even when nothing happens.
    bool HeldByX() const { return cover_ != nullptr; }
    // An X event SDL passes on (SDL_SYSWMEVENT).
    void Note(const SDL_SysWMmsg& message) {
        if (cover_) cover_->Note(message);
    }

private:
    void DestroyWindow();

    Presenter& presenter_;
    const SDL_Rect desktop_;
    const int w_, h_;
    const ModuleImage* program_;           // its bitmaps give the window its icon
    SDL_Window* window_ = nullptr;
    bool coverMade_ = false;               // window_ is the cover
    std::unique_ptr<x11::Cover> cover_; // on X: what holds the cover
};

}  // namespace plat::backend::sdl
