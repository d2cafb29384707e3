// sdl_display.cpp - the real display: one host window shows the system's
// screen, and host input comes back in the system's terms.
//
// Saver mode covers the host screen with a borderless full-screen window on
// top and grabs the keyboard, so that key combinations the host desktop
// would take (switching windows, say) reach the program instead.  Configure
// mode is an ordinary window of the screen's size.
//
// Pixels go through the window's own surface: Present copies only the
// damaged rectangles into it and sends only those to the host, so a frame
// that changes a little costs a little whatever the screen's size.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../internal/backend.h"
#include "sdl_backend.h"
#include "sdl_blit.h"
#include "backends.h"

namespace plat {
namespace {

constexpr const char* kTitle = "Tessaly";
constexpr int kButtonNone = -1;
constexpr Uint32 kWaitErrorPauseMs = 10;

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return kButtonNone;
    }
}

// Hints that must be in place before SDL starts the video system.
void SetHints(bool saverMode) {
    // Signals end the process as usual; SDL would turn them into a close
    // request, which a saver swallows.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A full-screen window that iconifies when it loses focus would uncover
    // the screen it is meant to cover.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The host's own blanking and power saving go on working.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The first click into an inactive window reaches the program.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, saverMode ? "1" : "0");
    sdl::SetIdentityHints();
}

class SdlDisplay final : public Backend {
public:
    ~SdlDisplay() override {
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    bool Open(const BackendOptions& options, std::string& error) {
        saverMode_ = options.fullScreen;
        SetHints(saverMode_);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL could not start its video system: ") + SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        // On X the plain window surface sends only the rectangles it is given,
        // where a texture would be redrawn whole every frame.  Drivers without
        // a plain surface of their own (Wayland) keep the texture.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        width_ = options.width;
        height_ = options.height;
        // Whole host pixels per screen pixel, as long as a screen of the
        // given size still fits the host's.
        const int scale = sdl::ScaleOnDisplay(options.scale, 0, width_, height_);
        Uint32 flags = SDL_WINDOW_SHOWN;
        int windowW = width_ * scale, windowH = height_ * scale;
        if (saverMode_) {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
                error = std::string("SDL found no host screen: ") + SDL_GetError();
                return false;
            }
            windowW = mode.w;
            windowH = mode.h;
            if (!options.sizeGiven) { width_ = mode.w / scale; height_ = mode.h / scale; }
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                     SDL_WINDOW_SKIP_TASKBAR;
        }
        if (width_ <= 0 || height_ <= 0) {
            error = "the screen size is empty";
            return false;
        }
        window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                   windowW, windowH, flags);
        if (!window_) {
            error = std::string("SDL could not open a window: ") + SDL_GetError();
            return false;
        }
        sdl::SetProgramIcon(window_, options.program);
        if (!saverMode_) sdl::KeepFixedSize(window_);
        if (saverMode_) {
            // Without a window manager nothing gives the window the focus,
            // and SDL grabs the keyboard only for a focused window.
            SDL_RaiseWindow(window_);
            SDL_SetWindowInputFocus(window_);
            SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
        }
        SDL_StartTextInput();
        SDL_PumpEvents();
        if (!RefreshHostSurface()) {
            error = std::string("SDL gave the window no surface: ") + SDL_GetError();
            return false;
        }
        SDL_UpdateWindowSurface(window_);
        ReportPointerWhereItIs();
        return true;
    }

    const char* Name() const override { return "sdl"; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Present(const Surface& screen, const std::vector<Rect>& damage) override {
        lastScreen_ = &screen;
        if (!RefreshHostSurface()) return;
        if (repaintAll_) {
            repaintAll_ = false;
            CopyAll(screen);
            return;
        }
        rects_.clear();
        if (SDL_MUSTLOCK(host_)) SDL_LockSurface(host_);
        for (const Rect& r : damage) {
            SDL_Rect changed;
            if (sdl::CopyToHost(screen, r, placement_, host_, &changed)) rects_.push_back(changed);
        }
        if (SDL_MUSTLOCK(host_)) SDL_UnlockSurface(host_);
        if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }

    bool PollInput(std::vector<InputEvent>& out, int timeoutMs) override {
        const size_t before = out.size();
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        const Uint32 start = SDL_GetTicks();
        SDL_Event ev;
        for (;;) {
            while (SDL_PollEvent(&ev)) Translate(ev, out);
            if (repaintAll_ && lastScreen_) Present(*lastScreen_, {});
            if (out.size() > before || timeoutMs == 0) break;
            int wait = -1;
            if (timeoutMs > 0) {
                const Uint32 spent = SDL_GetTicks() - start;
                if (spent >= Uint32(timeoutMs)) break;
                wait = timeoutMs - int(spent);
            }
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
        SDL_WarpMouseInWindow(window_, placement_.ToHostX(x), placement_.ToHostY(y));
    }

    void ShowPointer(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

private:
    // Fetches the window's surface, which SDL replaces when the window's
    // size changes; a new one starts black and gets the whole screen.
    bool RefreshHostSurface() {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        if (s != host_ || s->w != hostW_ || s->h != hostH_) {
            host_ = s;
            hostW_ = s->w;
            hostH_ = s->h;
            placement_ = sdl::PlaceScreen(width_, height_, hostW_, hostH_);
            sdl::ClearHost(host_);
            repaintAll_ = true;
        }
        return true;
    }

    void CopyAll(const Surface& screen) {
        sdl::ClearHost(host_);
        SDL_Rect changed;
        if (SDL_MUSTLOCK(host_)) SDL_LockSurface(host_);
        sdl::CopyToHost(screen, screen.bounds(), placement_, host_, &changed);
        if (SDL_MUSTLOCK(host_)) SDL_UnlockSurface(host_);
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
        // The host reports the text a key typed right after the key itself.
        const int keyChar = lastKeyChar_;
        lastKeyChar_ = -1;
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
            Add(ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, out);
            out.back().vk = sdl::VirtualKeyFor(ev.key.keysym.sym);
            out.back().repeat = ev.key.repeat != 0;
            if (ev.type == SDL_KEYDOWN)
                lastKeyChar_ = sdl::UsCharForKey(out.back().vk, (ev.key.keysym.mod & KMOD_SHIFT) != 0,
                                                 (ev.key.keysym.mod & KMOD_CAPS) != 0);
            return;
        case SDL_TEXTINPUT: {
            // The system translates a key press into its character itself;
            // only text no key of its layout makes (accents, other layouts,
            // input methods) comes as characters of their own.
            text_.clear();
            sdl::AppendAnsiFromUtf8(ev.text.text, text_);
            for (size_t i = 0; i < text_.size(); ++i) {
                const uint8_t c = text_[i];
                if (i == 0 && keyChar >= 0 && c == uint8_t(keyChar)) continue;
                Add(InputEvent::Kind::Char, out);
                out.back().ansi = c;
            }
            return;
        }
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(ev.window, out);
            return;
        default:
            return;   // SDL_QUIT follows the window's own close event; that one counts
        }
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w, std::vector<InputEvent>& out) {
        switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Add(InputEvent::Kind::FocusGained, out); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: Add(InputEvent::Kind::FocusLost, out); return;
        case SDL_WINDOWEVENT_CLOSE: Add(InputEvent::Kind::Close, out); return;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window surface still holds the picture; send it again.
            if (RefreshHostSurface() && !repaintAll_) SDL_UpdateWindowSurface(window_);
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            RefreshHostSurface();
            return;
        default:
            return;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Surface* host_ = nullptr;
    int hostW_ = 0, hostH_ = 0;
    sdl::Placement placement_;
    bool videoStarted_ = false;
    bool saverMode_ = false;
    bool repaintAll_ = false;
    int width_ = 0, height_ = 0;
    int pointerX_ = -1, pointerY_ = -1;
    // The screen given to the last Present: the platform's one screen, which
    // outlives the backend; used to repaint a window whose surface was lost.
    const Surface* lastScreen_ = nullptr;
    std::vector<InputEvent> pending_;
    std::vector<SDL_Rect> rects_;
    std::vector<uint8_t> text_;
    int lastKeyChar_ = -1;   // what the system makes of the key just pressed
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options, std::string& error) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    auto display = std::make_unique<SdlDisplay>();
    if (!display->Open(options, error)) return nullptr;
    return display;
}

}  // namespace plat
