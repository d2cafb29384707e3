// sdl_host_window.cpp - the saver's picture in a window another program
// owns: a screen locker's or a saver daemon's, handed over by its X id.
//
// The host does the locking: it holds the keyboard and the pointer and asks
// for the password itself.  So this display only draws.  It takes no input
// (the program never sees a reason to wake, and asks no password), leaves
// the host's cursor alone, follows the window's size, and ends the run when
// the host sends SIGTERM (or destroys the window), so that the program's
// demo module is ended with it rather than killed.
//
// The system's screen gets the window's size, divided by the display scale.
// When the host resizes the window later the screen keeps its size (the
// program laid its picture out for it) and is stretched to fill the window.
// The pixels go by the routes of the saver's own display (sdl_presenter.cpp),
// with no fills of the X server's: while the window is the screen at its
// scale, the damage is put into it out of shared memory of our own where the
// X server has MIT-SHM; without MIT-SHM, a window surface laid out as the
// screen is (unscaled, the screen's size) is the screen's storage.  A
// stretched picture goes through SDL's window surface.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "../display_scale.h"
#include "../host_window.h"
#include "sdl_backend.h"
#include "sdl_presenter.h"
#include "x11/sdl_x11_cover.h"

namespace plat::backend {
namespace {

// How long one wait for host events lasts at most, so that an end request
// that arrives by signal is seen soon.
constexpr int kWaitSliceMs = 50;
constexpr int kMinScreenW = 640, kMinScreenH = 480;   // what the auto scale leaves at least
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_endRequested = 0;
void RequestEnd(int) { g_endRequested = 1; }

// The host may destroy its window at any moment, between our look at it and
// our drawing into it.  Xlib's default answer to the error that follows
// would end the process; the window's own errors only mean it is gone.
Window g_hostXid = 0;
bool g_hostWindowGone = false;
XErrorHandler g_previousErrorHandler = nullptr;
int OnXError(Display* display, XErrorEvent* e) {
    if (g_hostXid && e->resourceid == g_hostXid && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        g_hostWindowGone = true;
        return 0;
    }
    return g_previousErrorHandler ? g_previousErrorHandler(display, e) : 0;
}

class HostWindowDisplay;
HostWindowDisplay* g_open = nullptr;   // the one host-window display, for the X connection's loss

class HostWindowDisplay final : public Backend, private sdl::ScreenLoan {
public:
    ~HostWindowDisplay() override {
        if (g_open == this) g_open = nullptr;
        presenter_.reset();
        if (window_) SDL_DestroyWindow(window_);   // a foreign window stays; only SDL's record of it goes
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (errorHandlerSet_) XSetErrorHandler(g_previousErrorHandler);
        // Only now: SDL reads the last errors about the window as it closes
        // its connection, under the handler it found when it started.
        x11::ExpectWindowToGo(0);
        g_hostXid = 0;
        for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previousActions_[i], nullptr);
    }

    bool Open(const HostWindowRequest& request, const BackendOptions& options, std::string& error) {
        CatchEndSignals();
        if (!std::getenv("DISPLAY")) {
            error = "a host's window needs an X display, and DISPLAY is not set";
            return false;
        }
        SetHints();
        x11::SurviveXErrorsFromTheStart();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL could not start its video system: ") + SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        if (!OpenWindow(request, error)) return false;
        int hostW = 0, hostH = 0;
        SDL_GetWindowSize(window_, &hostW, &hostH);
        DisplayFacts facts = options.scale == kScaleAuto ? sdl::DesktopFacts(0) : DisplayFacts{};
        facts.width = hostW;
        facts.height = hostH;
        const ScaleChoice choice = ChooseDisplayScale(options.scale, facts, kMinScreenW, kMinScreenH);
        SayScaleCut(options.scale, choice, facts, kMinScreenW, kMinScreenH);
        scale_ = choice.scale;
        width_ = options.sizeGiven ? options.width : std::max(1, hostW / scale_);
        height_ = options.sizeGiven ? options.height : std::max(1, hostH / scale_);
        presenter_ = std::make_unique<sdl::Presenter>(Loan(), width_, height_, scale_, sdl::Presenter::Misfit::Stretch);
        // This window paints no fills of its own: every change is pixels.
        if (!presenter_->Attach(window_, false)) {
            error = std::string("SDL can't draw into the host's window: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Ended() const override { return g_endRequested || g_hostWindowGone; }

    void Present(const Surface& screen, const Damage& damage) override {
        lastScreen_ = &screen;
        if (Ended()) return;
        presenter_->Present(screen, damage);
    }

    bool PollInput(std::vector<InputEvent>&, int timeoutMs) override {
        const Uint32 start = SDL_GetTicks();
        SDL_Event ev;
        for (;;) {
            while (SDL_PollEvent(&ev)) Handle(ev);
            if (presenter_->RepaintDue() && lastScreen_) Present(*lastScreen_, {});
            if (Ended() || timeoutMs == 0) break;
            int wait = kWaitSliceMs;
            if (timeoutMs > 0) {
                const Uint32 spent = SDL_GetTicks() - start;
                if (spent >= Uint32(timeoutMs)) break;
                wait = std::min(wait, timeoutMs - int(spent));
            }
            if (SDL_WaitEventTimeout(&ev, wait)) Handle(ev);
        }
        return false;   // the host keeps its input to itself
    }

    // The host owns the pointer: the program's cursor calls change nothing.
    void WarpPointer(int, int) override {}
    void ShowPointer(bool) override {}

private:
    // The screen's storage lent to the window's surface, for the presenter.
    bool Lend(uint32_t* pixels, int width, int height) override { return LendScreen(pixels, width, height); }
    void TakeBack() override { TakeScreenBack(); }
    bool Lent() const override { return ScreenLent(); }
    sdl::ScreenLoan& Loan() { return *this; }

    void CatchEndSignals() {
        g_endRequested = 0;
        struct sigaction end{};
        end.sa_handler = RequestEnd;
        sigemptyset(&end.sa_mask);
        for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &end, &previousActions_[i]);
    }

    static void SetHints() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");   // a window id names an X window
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The host runs the screen saving; SDL must not switch it off.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Pixels go to the window with the X server's own image calls,
        // not through a renderer that would take the host's window over.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    bool OpenWindow(const HostWindowRequest& request, std::string& error) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        Display* display = nullptr;
        Window xid = request.id;
        if (request.root) {
            // SDL has no call for the root; a plain connection tells its id.
            display = XOpenDisplay(nullptr);
            if (!display) {
                error = "can't open the X display";
                return false;
            }
            xid = DefaultRootWindow(display);
            XCloseDisplay(display);
        }
        g_hostXid = xid;
        g_hostWindowGone = false;
        // Also for the handler SDL puts back at its end, which reads what
        // was still on its way when the host destroyed the window.
        x11::ExpectWindowToGo(xid);
        // A lost connection ends the run as on the saver's own display: its
        // modules ended, its lock released, a line on stderr.  The host
        // window's own errors are taken first and pass the others on.
        g_open = this;
        x11::HandleXFailures([] {
            if (g_open) g_open->DisplayLost();
        });
        g_previousErrorHandler = XSetErrorHandler(OnXError);
        errorHandlerSet_ = true;
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(xid));
        if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            error = "can't use the host's window " + std::to_string(xid) + ": " + SDL_GetError();
            return false;
        }
        display = info.info.x11.display;
        // Only what the window does (its size, its being shown or destroyed),
        // never its input: that is the host's.
        XSelectInput(display, xid, StructureNotifyMask | ExposureMask);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, xid, &attributes) || g_hostWindowGone) {
            error = "the host's window " + std::to_string(xid) + " is gone";
            return false;
        }
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return true;
    }

    void Handle(const SDL_Event& ev) {
        if (ev.type == SDL_SYSWMEVENT) {
            const XEvent& x = ev.syswm.msg->msg.x11.event;
            if (x.type == DestroyNotify && x.xdestroywindow.window == g_hostXid) g_hostWindowGone = true;
            return;
        }
        if (ev.type != SDL_WINDOWEVENT) return;
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: presenter_->Resized(ev.window.data1, ev.window.data2); return;
        case SDL_WINDOWEVENT_EXPOSED: presenter_->Exposed(); return;
        default:
            return;
        }
    }

    SDL_Window* window_ = nullptr;
    int width_ = 0, height_ = 0;
    int scale_ = 1;
    bool videoStarted_ = false;
    bool errorHandlerSet_ = false;
    const Surface* lastScreen_ = nullptr;   // the platform's one screen, which outlives us
    std::unique_ptr<sdl::Presenter> presenter_;   // while the video system runs
    struct sigaction previousActions_[std::size(kEndSignals)] = {};
};

}  // namespace

std::unique_ptr<Backend> MakeHostWindowBackend(const HostWindowRequest& request, const BackendOptions& options,
                                               std::string& error) {
    auto display = std::make_unique<HostWindowDisplay>();
    if (!display->Open(request, options, error)) return nullptr;
    return display;
}

}  // namespace plat::backend
