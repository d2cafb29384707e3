// sdl_display.cpp - the real display: one host window shows the system's
// screen, and host input comes back in the system's terms.
//
// The window is configure mode's ordinary one or the saver's cover
// (sdl_cover.cpp), the pixels go to it by the presenter's routes
// (sdl_presenter.cpp), and SDL's events become the system's input
// (sdl_input.cpp); this file ties them to the backend's calls, and reads
// the window's own events.
#include <SDL.h>
#include <SDL_syswm.h>

#include <memory>
#include <string>
#include <thread>

#include "../../internal/backend.h"
#include "sdl_backend.h"
#include "sdl_blit.h"
#include "../backends.h"
#include "sdl_cover.h"
#include "sdl_input.h"
#include "sdl_presenter.h"
#include "x11/sdl_x11_cover.h"
#include "x11/sdl_x11_input.h"

namespace plat::backend {
namespace {

constexpr Uint32 kWaitErrorPauseMs = 10;
// SDL's event pump runs at least this often, for what it does on its own
// time (an input method's text, a focus change it delays).
constexpr Uint32 kPumpPeriodMs = 100;

// Hints that must be in place before SDL starts the video system.
void SetHints() {
    // Signals end the process as usual; SDL would turn them into a close
    // request, which a saver swallows.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A cover that iconifies when it loses focus, or on Alt+Tab, would
    // uncover the screen it is meant to cover.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    // The host's own blanking and power saving go on working.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The first click into an inactive window reaches the program.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The cover grabs the keyboard itself (on X) or by SDL's call, never
    // through this hint, which would grab an ordinary window's too.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "0");
    sdl::SetIdentityHints();
}

class SdlDisplay;
SdlDisplay* g_open = nullptr;   // the one display, for the X connection's loss

class SdlDisplay final : public Backend, private sdl::ScreenLoan {
public:
    ~SdlDisplay() override {
        window_.reset();
        presenter_.reset();
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (g_open == this) g_open = nullptr;
    }

    bool Open(const BackendOptions& options, std::string& error) {
        SetHints();
        if (!sdl::StartVideo(error)) return false;
        videoStarted_ = true;
        // On X the plain window surface sends only the rectangles it is given,
        // where a texture would be redrawn whole every frame.  Drivers without
        // a plain surface of their own (Wayland) keep the texture.
        if (sdl::OnX()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const SDL_Rect desktop = sdl::DesktopBounds();
        if (desktop.w <= 0 || desktop.h <= 0) {
            error = std::string("SDL found no host monitor: ") + SDL_GetError();
            return false;
        }
        width_ = options.width;
        height_ = options.height;
        // Whole host pixels per screen pixel, as long as a screen of the
        // given size still fits the host's.
        const int scale = sdl::ScaleOnDisplay(options.scale, 0, width_, height_);
        if (options.desktopSized && !options.sizeGiven) {
            width_ = desktop.w / scale;
            height_ = desktop.h / scale;
        }
        if (width_ <= 0 || height_ <= 0) {
            error = "the screen size is empty";
            return false;
        }
        presenter_ = std::make_unique<sdl::Presenter>(Loan(), width_, height_, scale, sdl::Presenter::Misfit::Centre);
        window_ = std::make_unique<sdl::CoverableWindow>(*presenter_, desktop, width_ * scale, height_ * scale,
                                                         options.program);
        input_ = std::make_unique<sdl::InputTranslation>(width_, height_);
        owner_ = std::this_thread::get_id();
        g_open = this;
        x11::HandleXFailures([] {
            if (g_open) g_open->DisplayLost();
        });
        return true;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Present(const Surface& screen, const Damage& damage) override {
        lastScreen_ = &screen;
        if (!window_->window()) {
            if (!window_->MakeOrdinary()) return;
            WindowMade();
        }
        presenter_->Present(screen, damage);
    }

    bool TypesText() const override { return true; }

    bool PollInput(std::vector<InputEvent>& out, int timeoutMs) override {
        const size_t before = out.size();
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        const Uint32 start = SDL_GetTicks();
        SDL_Event ev;
        for (;;) {
            if (PumpDue()) {
                while (SDL_PollEvent(&ev)) Translate(ev, out);
            }
            if (covering_ && window_->HoldCover()) WindowMade();
            if (covering_) input_->ReleaseModifiersNotHeld(out);
            if (presenter_->RepaintDue() && lastScreen_ && window_->window()) Present(*lastScreen_, {});
            if (out.size() > before || timeoutMs == 0) break;
            int wait = -1;
            if (timeoutMs > 0) {
                const Uint32 spent = SDL_GetTicks() - start;
                if (spent >= Uint32(timeoutMs)) break;
                wait = timeoutMs - int(spent);
            }
            // The cover is held again now and then even when nothing happens.
            if (covering_ && window_->HeldByX() && (wait < 0 || wait > x11::Cover::kHoldPeriodMs))
                wait = x11::Cover::kHoldPeriodMs;
            const int got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
            if (got) Translate(ev, out);
            else if (wait < 0) SDL_Delay(kWaitErrorPauseMs);   // a failing wait must not spin
        }
        return out.size() > before;
    }

    void WarpPointer(int x, int y) override {
        // The system already knows the new place; the host's report of the
        // move it was told to make is no news.
        input_->PointerAt(x, y);
        const sdl::Placement& at = presenter_->placement();
        if (window_->window()) SDL_WarpMouseInWindow(window_->window(), at.ToHostX(x), at.ToHostY(y));
    }

    void Beep() override { x11::RingBell(x11_); }

    void ShowPointer(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

    void Cover(bool cover) override {
        if (cover == covering_) return;
        // The program's task tells the cover the moment its window shows or
        // hides, on the thread that opened the display.  A call from any
        // other thread is taken on X, which serves any thread; SDL's Wayland
        // driver serves a window only on the thread that pumps its events,
        // so there the driver's own call after the program's turn does it.
        if (std::this_thread::get_id() != owner_ && !sdl::OnX()) return;
        covering_ = cover;
        if (!cover) window_->EndCover();
        else if (window_->StartCover()) WindowMade();
    }

private:
    // The screen's storage lent to the window's surface, for the presenter.
    bool Lend(uint32_t* pixels, int width, int height) override { return LendScreen(pixels, width, height); }
    void TakeBack() override { TakeScreenBack(); }
    bool Lent() const override { return ScreenLent(); }
    sdl::ScreenLoan& Loan() { return *this; }

    // A display polled once a frame would run SDL's whole pump for nothing
    // nearly every time: on X it runs when the connection has something to
    // read or SDL has events queued, and every kPumpPeriodMs.
    bool PumpDue() {
        const Uint32 now = SDL_GetTicks();
        if (x11_ && !SDL_TICKS_PASSED(now, nextPump_) && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
            !x11::InputWaiting(x11_))
            return false;
        nextPump_ = now + kPumpPeriodMs;
        return true;
    }

    // A window made or shown again: the screen goes to it, all of it.
    void WindowMade() {
        SDL_Window* window = window_->window();
        x11_ = x11::ConnectionOf(window);
        input_->WindowMade(window);
        const bool drawn = presenter_->Attach(window, true);
        SDL_StartTextInput();
        if (drawn) presenter_->ShowHeld(lastScreen_);
        ReportPointerWhereItIs();
    }

    // The system's cursor starts where the host pointer is, so that the
    // first move the user makes is measured from the right place.
    void ReportPointerWhereItIs() {
        int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_->window(), &wx, &wy);
        SDL_GetWindowSize(window_->window(), &ww, &wh);
        if (gx < wx || gy < wy || gx >= wx + ww || gy >= wy + wh) return;
        input_->AddMove(gx - wx, gy - wy, presenter_->placement(), pending_);
    }

    void Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
        if (input_->Translate(ev, presenter_->placement(), out)) return;
        switch (ev.type) {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(ev.window, out);
            return;
        case SDL_SYSWMEVENT:
            if (!ev.syswm.msg) return;
            input_->Note(*ev.syswm.msg);
            window_->Note(*ev.syswm.msg);
            return;
        default:
            return;   // SDL_QUIT follows the window's own close event; that one counts
        }
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w, std::vector<InputEvent>& out) {
        switch (w.event) {
        // The cover holds the input whatever the host's focus says, as the
        // system's top-most saver window held the focus.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!covering_) input_->Add(InputEvent::Kind::FocusGained, out);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!covering_) input_->Add(InputEvent::Kind::FocusLost, out);
            return;
        case SDL_WINDOWEVENT_CLOSE: input_->Add(InputEvent::Kind::Close, out); return;
        case SDL_WINDOWEVENT_EXPOSED: presenter_->Exposed(); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: presenter_->Resized(w.data1, w.data2); return;
        default:
            return;
        }
    }

    bool videoStarted_ = false;
    std::thread::id owner_;                // the thread that opened the display and pumps its events
    bool covering_ = false;                // the program shows its saver window
    int width_ = 0, height_ = 0;
    std::unique_ptr<sdl::Presenter> presenter_;        // while the video system runs
    std::unique_ptr<sdl::CoverableWindow> window_;     // likewise
    std::unique_ptr<sdl::InputTranslation> input_;
    // The screen given to the last Present: the platform's one screen, which
    // outlives the backend; used to repaint a window whose surface was lost.
    const Surface* lastScreen_ = nullptr;
    std::vector<InputEvent> pending_;
    void* x11_ = nullptr;    // SDL's X connection, when the window is on X
    Uint32 nextPump_ = 0;    // SDL's pump runs by then, whatever the connection says
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options, std::string& error) {
    auto display = std::make_unique<SdlDisplay>();
    if (!display->Open(options, error)) return nullptr;
    return display;
}

}  // namespace plat::backend
