// sdl_presenter.h - the system's screen sent to an SDL window, by whichever
// route the window allows.  Both SDL displays (the program's own window and
// a saver host's) feed it the screen and its damage.
//
// Only the damaged rectangles are sent, so a frame that changes a little
// costs a little whatever the screen's size.  The routes, best first:
//
// - On a local X server with MIT-SHM the damage is copied into shared memory
//   of our own and put from there, without the round trip to the server that
//   SDL's window surface makes at every update (x11/sdl_x11_put.cpp); the
//   screen keeps its own storage.
// - Areas filled with one colour go as fills that the X server paints
//   (x11/sdl_x11_fill.cpp), not as pixels, where the display asks for them.
// - Elsewhere pixels go through the window's own surface.  On X, a window
//   surface laid out as the screen is (its size, unscaled, 0x00RRGGBB) is
//   lent to the screen as its storage: the program draws straight into the
//   memory SDL sends from, and a present copies nothing.  Before SDL frees
//   that surface (the window destroyed, or resized, which SDL reports as a
//   size change and answers with a new surface on the next fetch) the
//   screen takes its picture back into storage of its own; a new surface
//   that fits is lent again, with the picture copied in.  Every other
//   window (scaled, another format, Wayland's texture) gets copies.
//
// A window that is not the screen at its scale either shows the screen
// centred at the largest whole scale that fits, black around it (the
// saver's cover), or stretched over the whole window (a host's window that
// changed its size after the screen was laid out for it).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../../internal/damage.h"
#include "../../internal/surface.h"
#include "sdl_blit.h"
#include "x11/sdl_x11_fill.h"
#include "x11/sdl_x11_put.h"

namespace plat::backend::sdl {

// The backend's lending of its screen (Backend::LendScreen and its kin),
// for the presenter that knows when a window surface can take the picture.
class ScreenLoan {
public:
    virtual bool Lend(uint32_t* pixels, int width, int height) = 0;
    virtual void TakeBack() = 0;
    virtual bool Lent() const = 0;

protected:
    ~ScreenLoan() = default;
};

class Presenter {
public:
    enum class Misfit { Centre, Stretch };

    // For a screen of width x height shown at scale host pixels per pixel.
    // Made once SDL's video runs, and ended before it stops.
    Presenter(ScreenLoan& loan, int width, int height, int scale, Misfit misfit);
    ~Presenter() { Detach(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows in window from now on, all of the screen first: its put, on X
    // with MIT-SHM, and its fills when withFills.  False when nothing can be
    // drawn into it (SDL gives it no surface).
    bool Attach(SDL_Window* window, bool withFills);
    // Before the window goes: its put and fills ended, the screen's storage
    // taken back from its surface.
    void Detach();
    // After Attach: a window surface that holds the picture (lent to the
    // screen) shows it at once; screen is the one last presented, if any.
    void ShowHeld(const Surface* screen);

    void Present(const Surface& screen, const Damage& damage);
    // The window's size changed (SDL's size-change event).
    void Resized(int w, int h);
    // The window's pixels were lost on the host (SDL's expose event).
    void Exposed();
    // All of the screen is owed to the window: present again soon.
    bool RepaintDue() const { return repaintAll_; }
    // Where the screen sits in the window, for the pointer.
    const Placement& placement() const { return placement_; }

private:
    bool Putting() const;
    void PresentByPut(const Surface& screen, const Damage& damage);
    void PresentOnSurface(const Surface& screen, const Damage& damage);
    bool RefreshHostSurface();
    bool LendHostSurface();
    void CopyAll(const Surface& screen);
    void Stretch(const Surface& screen);

    ScreenLoan& loan_;
    const int width_, height_, scale_;
    const Misfit misfit_;
    SurfaceLossWatch surfaceLoss_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<x11::SharedMemoryPut> put_; // on X with MIT-SHM: how pixels go, instead of SDL's surface
    std::unique_ptr<x11::Fills> fills_; // on X, when asked for: fills the X server paints
    int hostW_ = 0, hostH_ = 0;        // the window's size
    WindowSurface host_;               // SDL's surface of the window, once fetched
    bool exact_ = true;                // host_ is the screen at its scale
    Placement placement_;
    bool repaintAll_ = true;
    std::vector<SDL_Rect> rects_;
};

}  // namespace plat::backend::sdl
