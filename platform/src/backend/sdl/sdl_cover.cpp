// sdl_cover.cpp - the display's window, ordinary or covering the screen.
#include "sdl_cover.h"

#include <cstdio>

#include "sdl_backend.h"
#include "x11/sdl_x11_keys.h"

namespace plat::backend::sdl {
namespace {

constexpr const char* kTitle = "Tessaly";

}  // namespace

CoverableWindow::~CoverableWindow() {
    cover_.reset();
    DestroyWindow();
}

void CoverableWindow::DestroyWindow() {
    if (!window_) return;
    presenter_.Detach();   // SDL frees the window's surface with it
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool CoverableWindow::MakeOrdinary() {
    if (coverMade_) return false;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), w_, h_,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
        std::fprintf(stderr, "tessaly: SDL could not open a window: %s\n", SDL_GetError());
        return false;
    }
    SetProgramIcon(window_, program_);
    KeepFixedSize(window_);
    return true;
}

// On X the cover is override-redirect and black before it maps, so the
// screen is covered on the map itself.
bool CoverableWindow::StartCover() {
    if (window_ && !coverMade_) DestroyWindow();
    if (!window_) {
        coverMade_ = true;
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        if (!OnX()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(kTitle, desktop_.x, desktop_.y, desktop_.w, desktop_.h, flags);
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
        if (!window_) {
            std::fprintf(stderr, "tessaly: SDL could not open the saver's window: %s\n", SDL_GetError());
            return false;
        }
        cover_ = x11::MakeCover(window_);
        if (cover_) cover_->PrepareMap();
        x11::WarnOfGrabBreakingKeys(window_);
    }
    SDL_ShowWindow(window_);
    if (cover_) {
        cover_->Hold();
    } else {
        // Without a window manager nothing gives the window the focus, and
        // SDL grabs only for a focused window.
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
        SDL_SetWindowMouseGrab(window_, SDL_TRUE);
    }
    return true;
}

bool CoverableWindow::HoldCover() {
    if (!cover_) return false;
    if (cover_->Destroyed()) {
        std::fprintf(stderr, "tessaly: another client destroyed the saver's window; a new one covers the screen\n");
        cover_.reset();
        DestroyWindow();   // SDL's side of it; the X window is gone already
        return StartCover();
    }
    cover_->Hold();
    return false;
}

void CoverableWindow::EndCover() {
    if (!window_) return;
    if (cover_) {
        cover_->Release();
        return;
    }
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, SDL_FALSE);
    SDL_HideWindow(window_);
}

}  // namespace plat::backend::sdl
