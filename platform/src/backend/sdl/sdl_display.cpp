// sdl_display.cpp - the real display: one host window shows the system's
// screen, and host input comes back in the system's terms.
//
// What the host window is follows what the program shows, not its command
// line.  While the program shows a top-most pop-up over the whole screen
// (the saver's window), the host window is a cover: borderless, over all the
// host's monitors, on top of every other window, with the keyboard and the
// pointer grabbed, so that key combinations the host desktop would take
// (switching windows, say) reach the program instead; when that pop-up is
// hidden, the cover goes at once, before anything else of the run ends.
// Otherwise (configure mode) it is an ordinary window of the screen's size,
// made when there is first something to show.
//
// On X the cover is override-redirect and held through Xlib
// (sdl_x11_cover.cpp); it is black from the moment it maps, and no
// full-screen mode change is waited for on the way in or out.  Elsewhere it
// is SDL's full-screen desktop window with SDL's grabs.
//
// Only the damaged rectangles are sent to the host, so a frame that changes
// a little costs a little whatever the screen's size.  Areas filled with one
// colour go as fills that the X server paints (sdl_x11_fill.cpp), not as
// pixels.  On a local X server with MIT-SHM the other damage is copied into
// shared memory of our own and put from there, without the round trip to
// the server that SDL's window surface makes at every update
// (sdl_x11_put.cpp); the screen keeps its own storage.
//
// Elsewhere pixels go through the window's own surface.  On X without
// MIT-SHM, a window surface laid out as the screen is (its size, unscaled,
// 0x00RRGGBB) is lent to the screen as its storage: the program draws
// straight into the memory SDL sends from, and Present copies nothing.
// Before SDL frees that surface (the window destroyed, or resized,
// which SDL reports as a size change and answers with a new surface on the
// next fetch) the screen takes its picture back into storage of its own; a
// new surface that fits is lent again, with the picture copied in.  Every
// other window (scaled, another format, Wayland's texture) gets copies.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../internal/backend.h"
#include "../../../include/system16.h"
#include "sdl_backend.h"
#include "sdl_blit.h"
#include "../backends.h"
#include "x11/sdl_x11_cover.h"
#include "x11/sdl_x11_input.h"
#include "x11/sdl_x11_fill.h"
#include "x11/sdl_x11_keys.h"
#include "x11/sdl_x11_put.h"

namespace plat {
namespace {

constexpr const char* kTitle = "Tessaly";
constexpr int kButtonNone = -1;
constexpr Uint32 kWaitErrorPauseMs = 10;
// SDL's event pump runs at least this often, for what it does on its own
// time (an input method's text, a focus change it delays).
constexpr Uint32 kPumpPeriodMs = 100;

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return kButtonNone;
    }
}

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

class SdlDisplay final : public Backend {
public:
    ~SdlDisplay() override {
        cover_.reset();
        fills_.reset();
        put_.reset();
        TakeScreenBack();
        if (window_) SDL_DestroyWindow(window_);
        surfaceLoss_.reset();
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (g_open == this) g_open = nullptr;
    }

    bool Open(const BackendOptions& options, std::string& error) {
        SetHints();
        if (!sdl::StartVideo(error)) return false;
        videoStarted_ = true;
        surfaceLoss_ = std::make_unique<sdl::SurfaceLossWatch>();
        // On X the plain window surface sends only the rectangles it is given,
        // where a texture would be redrawn whole every frame.  Drivers without
        // a plain surface of their own (Wayland) keep the texture.
        if (sdl::OnX()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        desktop_ = sdl::DesktopBounds();
        if (desktop_.w <= 0 || desktop_.h <= 0) {
            error = std::string("SDL found no host monitor: ") + SDL_GetError();
            return false;
        }
        width_ = options.width;
        height_ = options.height;
        // Whole host pixels per screen pixel, as long as a screen of the
        // given size still fits the host's.
        scale_ = sdl::ScaleOnDisplay(options.scale, 0, width_, height_);
        if (options.desktopSized && !options.sizeGiven) {
            width_ = desktop_.w / scale_;
            height_ = desktop_.h / scale_;
        }
        if (width_ <= 0 || height_ <= 0) {
            error = "the screen size is empty";
            return false;
        }
        program_ = options.program;
        owner_ = std::this_thread::get_id();
        g_open = this;
        sdl::HandleXFailures([] {
            if (g_open) g_open->DisplayLost();
        });
        return true;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Present(const Surface& screen, const Damage& damage) override {
        lastScreen_ = &screen;
        if (!window_ && !MakeOrdinaryWindow()) return;
        if (put_) {
            PresentByPut(screen, damage);
            return;
        }
        if (!RefreshHostSurface()) return;
        if (repaintAll_) {
            repaintAll_ = false;
            CopyAll(screen);
            return;
        }
        if (fills_) fills_->Draw(damage.fills, placement_, host_.w, host_.h, host_.pixels->format);
        const std::vector<Rect> all = fills_ ? std::vector<Rect>{} : damage.AllBoxes();
        const std::vector<Rect>& boxes = fills_ ? damage.boxes : all;
        if (ScreenLent()) {
            // The X server reads the boxes out of the screen's own pixels:
            // fills the screen still owes are written first.
            if (!boxes.empty()) screen.Settle();
            sdl::SameAreasOnHost(boxes, width_, height_, rects_);
        } else {
            sdl::CopyAreasToHost(screen, boxes, placement_, host_.pixels, rects_);
        }
        if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
        else if (fills_) fills_->Flush();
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
            if (covering_ && cover_) HoldCover();
            if (repaintAll_ && lastScreen_ && window_) Present(*lastScreen_, {});
            if (out.size() > before || timeoutMs == 0) break;
            int wait = -1;
            if (timeoutMs > 0) {
                const Uint32 spent = SDL_GetTicks() - start;
                if (spent >= Uint32(timeoutMs)) break;
                wait = timeoutMs - int(spent);
            }
            // The cover is held again now and then even when nothing happens.
            if (covering_ && cover_ && (wait < 0 || wait > sdl::X11Cover::kHoldPeriodMs))
                wait = sdl::X11Cover::kHoldPeriodMs;
            const int got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
            if (got) Translate(ev, out);
            else if (wait < 0) SDL_Delay(kWaitErrorPauseMs);   // a failing wait must not spin
        }
        return out.size() > before;
    }

    void WarpPointer(int x, int y) override {
        // The system already knows the new place; the host's report of the
        // move it was told to make is no news.
        pointerX_ = x;
        pointerY_ = y;
        if (window_) SDL_WarpMouseInWindow(window_, placement_.ToHostX(x), placement_.ToHostY(y));
    }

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
        if (cover) StartCover();
        else EndCover();
    }

private:
    // On X with MIT-SHM: the fills painted by the X server, the other damage
    // copied into shared memory and put, with no wait for the server.
    void PresentByPut(const Surface& screen, const Damage& damage) {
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

    // The window's size in host pixels, where the screen sits in it, and all
    // of it to be sent again.
    void PlaceInWindow(int w, int h) {
        hostW_ = w;
        hostH_ = h;
        placement_ = sdl::PlaceScreen(width_, height_, w, h);
        repaintAll_ = true;
    }

    // A display polled once a frame would run SDL's whole pump for nothing
    // nearly every time: on X it runs when the connection has something to
    // read or SDL has events queued, and every kPumpPeriodMs.
    bool PumpDue() {
        const Uint32 now = SDL_GetTicks();
        if (x11_ && !SDL_TICKS_PASSED(now, nextPump_) && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
            !sdl::X11InputWaiting(x11_))
            return false;
        nextPump_ = now + kPumpPeriodMs;
        return true;
    }

    // Configure mode's window: the screen at its own size, centred, with the
    // window manager's frame.  Never made once the program has covered the
    // screen: what follows a cover is the run's end.
    bool MakeOrdinaryWindow() {
        if (coverMade_) return false;
        window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                   width_ * scale_, height_ * scale_, SDL_WINDOW_SHOWN);
        if (!window_) {
            std::fprintf(stderr, "tessaly: SDL could not open a window: %s\n", SDL_GetError());
            return false;
        }
        sdl::SetProgramIcon(window_, program_);
        sdl::KeepFixedSize(window_);
        WindowMade();
        return true;
    }

    // The cover: one borderless window over the bounding box of all monitors.
    // On X it is override-redirect and black before it maps, so the screen
    // is covered on the map itself.
    void StartCover() {
        if (window_ && !coverMade_) {
            fills_.reset();
            put_.reset();
            TakeScreenBack();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            host_ = {};
        }
        if (!window_) {
            coverMade_ = true;
            SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
            Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
            if (!sdl::OnX()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            window_ = SDL_CreateWindow(kTitle, desktop_.x, desktop_.y, desktop_.w, desktop_.h, flags);
            SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
            if (!window_) {
                std::fprintf(stderr, "tessaly: SDL could not open the saver's window: %s\n", SDL_GetError());
                return;
            }
            cover_ = sdl::MakeX11Cover(window_);
            if (cover_) cover_->PrepareMap();
        }
        SDL_ShowWindow(window_);
        if (cover_) {
            cover_->Hold();
        } else {
            // Without a window manager nothing gives the window the focus,
            // and SDL grabs only for a focused window.
            SDL_RaiseWindow(window_);
            SDL_SetWindowInputFocus(window_);
            SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
            SDL_SetWindowMouseGrab(window_, SDL_TRUE);
        }
        WindowMade();
    }

    // Undoes what other clients did to the cover; one that destroyed the
    // window gets a new one, with the picture sent again.
    void HoldCover() {
        if (cover_->Destroyed()) {
            std::fprintf(stderr, "tessaly: another client destroyed the saver's window; a new one covers the screen\n");
            cover_.reset();
            fills_.reset();
            put_.reset();
            TakeScreenBack();             // SDL frees the window's surface with it
            SDL_DestroyWindow(window_);   // SDL's side of it; the X window is gone already
            window_ = nullptr;
            host_ = {};
            StartCover();
            return;
        }
        cover_->Hold();
    }

    // Uncovered at once: the window goes before the run's other teardown.
    void EndCover() {
        if (!window_) return;
        if (cover_) {
            cover_->Release();
            return;
        }
        SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
        SDL_SetWindowMouseGrab(window_, SDL_FALSE);
        SDL_HideWindow(window_);
    }

    void WindowMade() {
        x11_ = sdl::X11ConnectionOf(window_);
        keys_ = sdl::MakeX11Keys(window_);
        fills_ = sdl::MakeX11Fills(window_);
        put_ = sdl::MakeX11Put(window_);
        SDL_StartTextInput();
        if (put_) {
            // SDL's window surface is never made: the screen keeps its own
            // storage, and the picture goes at the next look for input.
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            PlaceInWindow(w, h);
        } else if (RefreshHostSurface()) {
            if (lastScreen_) lastScreen_->Settle();   // a lent surface holds the picture but for owed fills
            SDL_UpdateWindowSurface(window_);
        }
        ReportPointerWhereItIs();
    }

    // Fetches the window's surface, which SDL replaces when the window's
    // size changes; a new one is lent to the screen when it fits, or starts
    // black, and gets the whole screen.  A surface on loan is never fetched
    // again (the fetch is where SDL frees one it has given up) until SDL has
    // said that the size changed, and then it is taken back first.
    bool RefreshHostSurface() {
        if (surfaceLoss_->Take()) {
            TakeScreenBack();
            host_ = {};
        }
        if (ScreenLent()) return true;
        bool replaced = false;
        if (!host_.Fetch(window_, &replaced)) return false;
        if (replaced) {
            placement_ = sdl::PlaceScreen(width_, height_, host_.w, host_.h);
            if (!LendHostSurface()) sdl::ClearHost(host_.pixels);
            repaintAll_ = true;
        }
        return true;
    }

    // Only X's window surface is the very memory the host shows from;
    // elsewhere it is a copy of its own (a texture), and the screen keeps its
    // storage.
    bool LendHostSurface() {
        if (!sdl::OnX() || !sdl::LaidOutAsScreen(host_.pixels, width_, height_)) return false;
        return LendScreen(static_cast<uint32_t*>(host_.pixels->pixels), width_, height_);
    }

    void CopyAll(const Surface& screen) {
        screen.Settle();
        if (!ScreenLent()) {
            sdl::ClearHost(host_.pixels);
            sdl::CopyAreasToHost(screen, {screen.bounds()}, placement_, host_.pixels, rects_);
        }
        SDL_UpdateWindowSurface(window_);
    }

    // The system's cursor starts where the host pointer is, so that the
    // first move the user makes is measured from the right place.
    void ReportPointerWhereItIs() {
        int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        SDL_GetWindowSize(window_, &ww, &wh);
        if (gx < wx || gy < wy || gx >= wx + ww || gy >= wy + wh) return;
        AddMove(gx - wx, gy - wy, pending_);
    }

    // A host point becomes a screen point, clamped to the screen; only a
    // change of screen point is news (a scaled pixel spans several host ones).
    bool AddMove(int hostX, int hostY, std::vector<InputEvent>& out) {
        const int x = std::clamp(placement_.ToScreenX(hostX), 0, width_ - 1);
        const int y = std::clamp(placement_.ToScreenY(hostY), 0, height_ - 1);
        if (x == pointerX_ && y == pointerY_) return false;
        pointerX_ = x;
        pointerY_ = y;
        InputEvent e;
        e.kind = InputEvent::Kind::MouseMove;
        e.x = x;
        e.y = y;
        out.push_back(e);
        return true;
    }

    void Add(InputEvent::Kind kind, std::vector<InputEvent>& out) {
        InputEvent e;
        e.kind = kind;
        e.x = pointerX_;
        e.y = pointerY_;
        out.push_back(e);
    }

    void Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
        switch (ev.type) {
        case SDL_MOUSEMOTION:
            AddMove(ev.motion.x, ev.motion.y, out);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = ButtonIndex(ev.button.button);
            if (button == kButtonNone) return;
            AddMove(ev.button.x, ev.button.y, out);
            Add(ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, out);
            out.back().button = button;
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(ev.key, out);
            return;
        case SDL_TEXTINPUT:
            // What the host's layout typed, right after the key that typed it.
            text_.clear();
            sdl::AppendCodePoints(ev.text.text, text_);
            for (char32_t c : text_) {
                Add(InputEvent::Kind::Char, out);
                out.back().codepoint = c;
            }
            return;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(ev.window, out);
            return;
        case SDL_SYSWMEVENT:
            if (!ev.syswm.msg) return;
            if (keys_) keys_->Note(*ev.syswm.msg);
            if (cover_) cover_->Note(*ev.syswm.msg);
            return;
        default:
            return;   // SDL_QUIT follows the window's own close event; that one counts
        }
    }

    // The level-3 shift (AltGr) is Ctrl and Alt held, as on the old system,
    // whatever key SDL calls it: its characters are then typed text, not
    // Alt+key system keys.
    void TranslateKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
        const bool down = key.type == SDL_KEYDOWN;
        const InputEvent::Kind kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        const bool altGr = keys_ && keys_->TakeLevel3Shift();
        if (altGr || (!down && altGrDown_ != SDL_SCANCODE_UNKNOWN && altGrDown_ == key.keysym.scancode)) {
            if (down && key.repeat) return;
            altGrDown_ = down ? key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
            Add(kind, out);
            out.back().vk = VK_CONTROL;
            Add(kind, out);
            out.back().vk = VK_MENU;
            return;
        }
        Add(kind, out);
        out.back().vk = sdl::VirtualKeyFor(key.keysym.sym);
        out.back().repeat = key.repeat != 0;
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w, std::vector<InputEvent>& out) {
        switch (w.event) {
        // The cover holds the input whatever the host's focus says, as the
        // system's top-most saver window held the focus.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!covering_) Add(InputEvent::Kind::FocusGained, out);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!covering_) Add(InputEvent::Kind::FocusLost, out);
            return;
        case SDL_WINDOWEVENT_CLOSE: Add(InputEvent::Kind::Close, out); return;
        case SDL_WINDOWEVENT_EXPOSED:
            // Our own shared memory holds only the last frame's damage: the
            // whole screen is sent again.
            if (put_) {
                repaintAll_ = true;
                return;
            }
            // The window surface still holds the picture, but for the parts
            // the X server filled: those are copied in before it is sent.
            if (RefreshHostSurface() && !repaintAll_) {
                if (fills_) repaintAll_ = true;
                else SDL_UpdateWindowSurface(window_);
            }
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (put_) PlaceInWindow(w.data1, w.data2);
            else RefreshHostSurface();
            return;
        default:
            return;
        }
    }

    SDL_Window* window_ = nullptr;
    sdl::WindowSurface host_;
    sdl::Placement placement_;
    bool videoStarted_ = false;
    SDL_Rect desktop_{0, 0, 0, 0};         // all the host's monitors
    int scale_ = 1;                        // host pixels per screen pixel
    const ModuleImage* program_ = nullptr; // its bitmaps give the window its icon
    std::thread::id owner_;                // the thread that opened the display and pumps its events
    bool covering_ = false;                // the program shows its saver window
    bool coverMade_ = false;               // window_ is the cover
    std::unique_ptr<sdl::X11Cover> cover_; // on X: what holds the cover
    std::unique_ptr<sdl::X11Fills> fills_; // on X: fills the X server paints
    std::unique_ptr<sdl::X11Put> put_;     // on X with MIT-SHM: how pixels go, instead of SDL's surface
    int hostW_ = 0, hostH_ = 0;            // the window's size, while put_ sends to it
    bool repaintAll_ = false;
    std::unique_ptr<sdl::SurfaceLossWatch> surfaceLoss_;   // while the video system runs
    int width_ = 0, height_ = 0;
    int pointerX_ = -1, pointerY_ = -1;
    // The screen given to the last Present: the platform's one screen, which
    // outlives the backend; used to repaint a window whose surface was lost.
    const Surface* lastScreen_ = nullptr;
    std::vector<InputEvent> pending_;
    std::vector<SDL_Rect> rects_;
    std::vector<char32_t> text_;
    std::unique_ptr<sdl::X11Keys> keys_;   // on X: which key is the level-3 shift
    SDL_Scancode altGrDown_ = SDL_SCANCODE_UNKNOWN;   // the level-3 shift held, reported as Ctrl+Alt
    void* x11_ = nullptr;    // SDL's X connection, when the window is on X
    Uint32 nextPump_ = 0;    // SDL's pump runs by then, whatever the connection says
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options, std::string& error) {
    auto display = std::make_unique<SdlDisplay>();
    if (!display->Open(options, error)) return nullptr;
    return display;
}

}  // namespace plat
