// sdl_presenter.cpp - the screen's pixels to an SDL window: by a put out of
// shared memory, by the X server's fills, or through SDL's window surface.
#include "sdl_presenter.h"

#include "sdl_backend.h"

namespace plat::backend::sdl {

Presenter::Presenter(ScreenLoan& loan, int width, int height, int scale, Misfit misfit)
    : loan_(loan), width_(width), height_(height), scale_(scale), misfit_(misfit) {}

bool Presenter::Attach(SDL_Window* window, bool withFills) {
    Detach();
    window_ = window;
    if (withFills) fills_ = x11::MakeFills(window);
    put_ = x11::MakeSharedMemoryPut(window);
    SDL_GetWindowSize(window, &hostW_, &hostH_);
    repaintAll_ = true;
    if (Putting()) {
        // SDL's window surface is never made: the screen keeps its own
        // storage, and the picture goes at the next present.
        placement_ = PlaceScreen(width_, height_, hostW_, hostH_);
        return true;
    }
    return RefreshHostSurface();
}

void Presenter::Detach() {
    fills_.reset();
    put_.reset();
    loan_.TakeBack();   // SDL frees the window's surface with the window
    host_ = {};
    window_ = nullptr;
}

void Presenter::ShowHeld(const Surface* screen) {
    if (!window_ || Putting() || !host_.pixels) return;
    if (screen) screen->Settle();   // a lent surface holds the picture but for owed fills
    SDL_UpdateWindowSurface(window_);
}

// Every put of a centred screen, but only one of the screen at its scale
// when a misfit is stretched: the put does not stretch.
bool Presenter::Putting() const {
    return put_ && (misfit_ == Misfit::Centre || (hostW_ == width_ * scale_ && hostH_ == height_ * scale_));
}

void Presenter::Present(const Surface& screen, const Damage& damage) {
    if (!window_) return;
    if (Putting()) PresentByPut(screen, damage);
    else PresentOnSurface(screen, damage);
}

void Presenter::Resized(int w, int h) {
    hostW_ = w;
    hostH_ = h;
    repaintAll_ = true;
    if (Putting()) placement_ = PlaceScreen(width_, height_, hostW_, hostH_);
    else RefreshHostSurface();
}

void Presenter::Exposed() {
    // Our own shared memory holds only the last frame's damage: the whole
    // screen is sent again.
    if (Putting()) {
        repaintAll_ = true;
        return;
    }
    // The window surface still holds the picture, but for the parts the X
    // server filled: those are copied in before it is sent.
    if (RefreshHostSurface() && !repaintAll_) {
        if (fills_) repaintAll_ = true;
        else SDL_UpdateWindowSurface(window_);
    }
}

// The fills painted by the X server, the other damage copied into shared
// memory and put, with no wait for the server.
void Presenter::PresentByPut(const Surface& screen, const Damage& damage) {
    if (repaintAll_) {
        repaintAll_ = false;
        put_->PutAll(screen, placement_, hostW_, hostH_);
        return;
    }
    if (!fills_) {
        put_->Put(screen, damage.AllBoxes(), placement_, hostW_, hostH_);
        return;
    }
    fills_->Draw(damage.fills, placement_, hostW_, hostH_, put_->Format());
    if (!damage.boxes.empty()) put_->Put(screen, damage.boxes, placement_, hostW_, hostH_);
    else fills_->Flush();
}

void Presenter::PresentOnSurface(const Surface& screen, const Damage& damage) {
    if (!RefreshHostSurface()) return;
    if (misfit_ == Misfit::Stretch && !exact_) {
        Stretch(screen);
        return;
    }
    if (repaintAll_) {
        repaintAll_ = false;
        CopyAll(screen);
        return;
    }
    if (fills_) fills_->Draw(damage.fills, placement_, host_.w, host_.h, host_.pixels->format);
    const std::vector<Rect> all = fills_ ? std::vector<Rect>{} : damage.AllBoxes();
    const std::vector<Rect>& boxes = fills_ ? damage.boxes : all;
    if (loan_.Lent()) {
        // The X server reads the boxes out of the screen's own pixels: fills
        // the screen still owes are written first.
        if (!boxes.empty()) screen.Settle();
        SameAreasOnHost(boxes, width_, height_, rects_);
    } else {
        CopyAreasToHost(screen, boxes, placement_, host_.pixels, rects_);
    }
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    else if (fills_) fills_->Flush();
}

// Fetches the window's surface, which SDL replaces when the window's size
// changes; a new one is lent to the screen when it fits, or starts black,
// and gets the whole screen.  A surface on loan is never fetched again (the
// fetch is where SDL frees one it has given up) until SDL has said that the
// size changed, and then it is taken back first.
bool Presenter::RefreshHostSurface() {
    if (surfaceLoss_.Take()) {
        loan_.TakeBack();
        host_ = {};
    }
    if (loan_.Lent()) return true;
    bool replaced = false;
    if (!host_.Fetch(window_, &replaced)) return false;
    if (replaced) {
        exact_ = host_.w == width_ * scale_ && host_.h == height_ * scale_;
        placement_ = PlaceScreen(width_, height_, host_.w, host_.h);
        if (!LendHostSurface()) ClearHost(host_.pixels);
        repaintAll_ = true;
    } else if (LendHostSurface()) {
        repaintAll_ = true;   // the screen was made after the surface was fetched
    }
    return true;
}

// Only X's window surface is the very memory the host shows from; elsewhere
// it is a copy of its own (a texture), and the screen keeps its storage.  A
// window with a put never sends its surface.
bool Presenter::LendHostSurface() {
    if (put_ || !OnX() || !LaidOutAsScreen(host_.pixels, width_, height_)) return false;
    return loan_.Lend(static_cast<uint32_t*>(host_.pixels->pixels), width_, height_);
}

void Presenter::CopyAll(const Surface& screen) {
    screen.Settle();
    if (!loan_.Lent()) {
        ClearHost(host_.pixels);
        CopyAreasToHost(screen, {screen.bounds()}, placement_, host_.pixels, rects_);
    }
    SDL_UpdateWindowSurface(window_);
}

// The whole screen, stretched over the whole window.
void Presenter::Stretch(const Surface& screen) {
    repaintAll_ = false;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(screen.data()), screen.width, screen.height, 32,
                                           screen.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_BlitScaled(source, nullptr, host_.pixels, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace plat::backend::sdl
