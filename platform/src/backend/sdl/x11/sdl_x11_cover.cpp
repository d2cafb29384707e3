// sdl_x11_cover.cpp - the saver's cover window on X, held through Xlib on
// SDL's own connection.
//
// Where the X server has Composite, the window lives in the Composite overlay
// window, which the server keeps above every other window of the screen,
// override-redirect ones included, with nothing a client can raise above it:
// another client's window shows over the saver not even for a moment.  The
// cover is an ordinary X window in there, so its pixels go as they would
// on the root (MIT-SHM puts, the server's fills).  Without Composite it is a
// child of the root, raised again whenever another window comes above it.
//
// The window is override-redirect: no window manager maps it, frames it,
// iconifies it or restacks it, so Alt+Tab, a taskbar's iconify request or a
// window manager's idea of stacking order cannot uncover the screen.  What
// other clients can still do is undone as soon as their event arrives: an
// unmap is answered with a map, a window mapped or raised above the cover is
// put below it (by raising the cover), a cover moved, resized or taken into
// another window is put back over the whole screen, and a grab the X server
// dropped is taken again.  Only the X server's own word counts: events
// another client sends (a ConfigureNotify of 65535 x 65535, a made-up unmap)
// are dropped before SDL or the cover reads them, and the screen's size is
// asked of the server.  The keyboard and pointer grabs send every key (Alt+Tab
// included: the window manager's passive grabs cannot fire during an active
// grab) and every click to the cover, and the pointer is confined to it.
#include "sdl_x11_cover.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "../../../internal/backend.h"
#include "../sdl_backend.h"
#include "sdl_x11_sent_events.h"

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

namespace plat::backend::x11 {
namespace {

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// The overlay window is Composite 0.3's.
bool HasOverlay(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XCompositeQueryExtension(display, &event, &error)) return false;
    if (!XCompositeQueryVersion(display, &major, &minor)) return false;
    return major > 0 || minor >= 3;
}

const char* GrabRefusal(int status) {
    switch (status) {
    case AlreadyGrabbed: return "held by another client";
    case GrabNotViewable: return "the cover is not viewable";
    case GrabFrozen: return "frozen by another client's grab";
    default: return "refused";
    }
}

class WindowCover final : public Cover {
public:
    WindowCover(Display* display, Window window)
        : dpy_(display), win_(window), root_(DefaultRootWindow(display)), homeParent_(root_),
          overlay_(HasOverlay(display)) {}

    void PrepareMap() override {
        XSetWindowBackground(dpy_, win_, BlackPixel(dpy_, DefaultScreen(dpy_)));
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, win_, &a)) {
            // Where SDL made it, over every monitor: where it stays.
            home_ = XWindowChanges{};
            home_.x = a.x;
            home_.y = a.y;
            home_.width = a.width;
            home_.height = a.height;
            // SDL answers every focus change of its window by setting its own
            // grabs again, which means dropping ours: the cover asks for no
            // focus events, since the keyboard grab makes the focus moot.
            XSelectInput(dpy_, win_, (a.your_event_mask & ~FocusChangeMask) | VisibilityChangeMask);
        }
        // Every map, restack and unmap of the other top-level windows, and
        // the screen's own changes of size (a monitor plugged in).
        if (XGetWindowAttributes(dpy_, root_, &a))
            XSelectInput(dpy_, root_, a.your_event_mask | SubstructureNotifyMask | StructureNotifyMask);
        mapped_ = false;
    }

    void Note(const SDL_SysWMmsg& message) override {
        if (message.subsystem != SDL_SYSWM_X11) return;
        const XEvent& e = message.msg.x11.event;
        if (e.xany.send_event) return;   // another client's word, not the server's
        switch (e.type) {
        case UnmapNotify:
            if (e.xunmap.window == win_) mapped_ = false;
            return;
        case DestroyNotify:
            if (e.xdestroywindow.window == win_) destroyed_ = true;
            return;
        case MapNotify:
            if (e.xmap.window == win_) grabNow_ = true;   // the grabs ended with the unmap
            else restack_ = true;
            return;
        case ConfigureNotify:
            if (e.xconfigure.window == root_) {
                GrowOver();
                return;
            }
            restack_ = true;
            if (e.xconfigure.window == win_ && !AtHome(e.xconfigure)) reshape_ = true;
            return;
        case ReparentNotify:
            if (e.xreparent.window == win_) {
                reparent_ = e.xreparent.parent != homeParent_;
                reshape_ = restack_ = true;
            }
            return;
        case CirculateNotify:
            restack_ = true;
            return;
        case VisibilityNotify:
            if (e.xvisibility.window == win_ && e.xvisibility.state != VisibilityUnobscured) restack_ = true;
            return;
        default:
            return;
        }
    }

    bool Destroyed() const override { return destroyed_; }

    // Called at every look for input: what is asked of the X server goes
    // out at once, and nothing at all when nothing needs undoing (a flush
    // reads the connection too).
    void Hold() override {
        if (destroyed_) return;
        bool asked = TakeOverlay();
        if (reparent_) {
            // Taken into another client's window: back to the overlay or the
            // root, where that window's size and place can't clip it.
            reparent_ = false;
            XReparentWindow(dpy_, win_, homeParent_, home_.x, home_.y);
            mapped_ = false;   // then mapped and raised there, below
            asked = true;
        }
        if (reshape_) {
            reshape_ = false;
            XConfigureWindow(dpy_, win_, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &home_);
            asked = true;
        }
        if (!mapped_) {
            XMapRaised(dpy_, win_);
            mapped_ = true;
            grabNow_ = true;
            restack_ = false;
            asked = true;
        }
        if (restack_) {
            restack_ = false;
            if (!OnTop()) {
                XRaiseWindow(dpy_, win_);
                asked = true;
            }
        }
        const Uint32 now = SDL_GetTicks();
        if (grabNow_ || SDL_TICKS_PASSED(now, nextGrab_)) {
            grabNow_ = false;
            nextGrab_ = now + kHoldPeriodMs;
            Grab();
            asked = true;
        }
        if (asked) XFlush(dpy_);
    }

    void Release() override {
        XUngrabPointer(dpy_, CurrentTime);
        XUngrabKeyboard(dpy_, CurrentTime);
        XUnmapWindow(dpy_, win_);
        // The overlay, mapped while any client holds it, would go on showing
        // the last picture over the desktop.
        if (overlayHeld_) XCompositeReleaseOverlayWindow(dpy_, root_);
        overlayHeld_ = false;
        XFlush(dpy_);
        mapped_ = true;   // as we left it: Hold is not called until the next cover
        grabNow_ = true;
    }

private:
    // Asks for the overlay window (which maps it) and moves the cover into
    // it, the first time and after each Release; true when it asked.
    bool TakeOverlay() {
        if (!overlay_ || overlayHeld_) return false;
        const Window overlay = XCompositeGetOverlayWindow(dpy_, root_);
        overlayHeld_ = true;
        if (!overlay) {
            overlay_ = false;
            return false;
        }
        if (homeParent_ != overlay) {
            homeParent_ = overlay;
            reparent_ = true;   // moved in there by Hold
            // Windows other clients put in there too, to be kept below.
            XSelectInput(dpy_, overlay, SubstructureNotifyMask);
        }
        return true;
    }

    // The window is where it was made, its size and place, and borderless.
    bool AtHome(const XConfigureEvent& e) const {
        return e.x == home_.x && e.y == home_.y && e.width == home_.width && e.height == home_.height &&
               e.border_width == 0;
    }

    // A screen grown beyond the cover: the cover grows over it all.  One
    // that shrank leaves the cover as it is, clipped by the screen.  The
    // size is the server's, asked now.
    void GrowOver() {
        XWindowAttributes root;
        if (!XGetWindowAttributes(dpy_, root_, &root)) return;
        const int width = root.width, height = root.height;
        const int left = std::min(home_.x, 0), top = std::min(home_.y, 0);
        const int right = std::max(home_.x + home_.width, width), bottom = std::max(home_.y + home_.height, height);
        if (left == home_.x && top == home_.y && right - left == home_.width && bottom - top == home_.height) return;
        home_.x = left;
        home_.y = top;
        home_.width = right - left;
        home_.height = bottom - top;
        reshape_ = restack_ = true;
    }

    // The cover is the top-most child of its parent (another client may
    // have put a window of its own into the overlay too).
    bool OnTop() {
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy_, homeParent_, &rootOut, &parent, &children, &count)) return false;
        const bool top = count > 0 && children[count - 1] == win_;
        if (children) XFree(children);
        return top;
    }

    void Grab() {
        const int keyboard = XGrabKeyboard(dpy_, win_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer = XGrabPointer(dpy_, win_, False, kPointerEvents, GrabModeAsync, GrabModeAsync, win_, None,
                                         CurrentTime);
        if (keyboard == GrabSuccess) XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
        Report(keyboard, "keyboard", keyboardRefused_);
        Report(pointer, "pointer", pointerRefused_);
    }

    // Says once on stderr that a grab is refused, and once that it holds again.
    static void Report(int status, const char* what, bool& refused) {
        if (status == GrabSuccess) {
            if (refused) std::fprintf(stderr, "tessaly: the saver holds the %s again\n", what);
            refused = false;
            return;
        }
        if (!refused)
            std::fprintf(stderr, "tessaly: the saver can't grab the %s (%s); it keeps covering and tries again\n", what,
                         GrabRefusal(status));
        refused = true;
    }

    Display* dpy_;
    Window win_;
    Window root_;
    Window homeParent_;        // the overlay window, or the root without one
    bool overlay_;              // the server has the overlay window
    bool overlayHeld_ = false;  // asked for since the last Release
    bool mapped_ = true;
    bool destroyed_ = false;
    bool restack_ = true;
    bool reshape_ = false;
    bool reparent_ = false;
    XWindowChanges home_{};
    bool grabNow_ = true;
    Uint32 nextGrab_ = 0;
    bool keyboardRefused_ = false;
    bool pointerRefused_ = false;
};

void (*g_lost)() = nullptr;
int g_errorsReported = 0;
constexpr int kMaxErrorReports = 10;

// Xlib calls this when the connection is gone and exits when it returns.
int OnConnectionLost(Display*) {
    if (g_lost) g_lost();
    static const char kLine[] = "tessaly: the connection to the X display was lost; the saver ends\n";
    (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(kStatusNoDisplay);
}

Window g_expectedToGo = 0;

int OnProtocolError(Display* display, XErrorEvent* e) {
    const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (gone && g_expectedToGo && e->resourceid == g_expectedToGo) return 0;
    if (g_errorsReported >= kMaxErrorReports) return 0;
    ++g_errorsReported;
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "tessaly: X error ignored: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    return 0;
}

}  // namespace

std::unique_ptr<Cover> MakeCover(SDL_Window* window) {
    if (!sdl::OnX()) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    DropSentWindowEvents(info.info.x11.display);
    return std::make_unique<WindowCover>(info.info.x11.display, info.info.x11.window);
}

SDL_Rect XScreenBounds() {
    SDL_Rect r{0, 0, 0, 0};
    if (!sdl::OnX()) return r;
    // A connection of our own for one question: SDL's is not shared
    // before it has a window.
    if (Display* d = XOpenDisplay(nullptr)) {
        r.w = DisplayWidth(d, DefaultScreen(d));
        r.h = DisplayHeight(d, DefaultScreen(d));
        XCloseDisplay(d);
    }
    return r;
}

void SurviveXErrorsFromTheStart() { XSetErrorHandler(OnProtocolError); }

void ExpectWindowToGo(unsigned long xid) { g_expectedToGo = Window(xid); }

void HandleXFailures(void (*lost)()) {
    if (!sdl::OnX()) return;
    g_lost = lost;
    // A write to a connection the server has closed must come back as an
    // error that reaches the handler below, not end the process by SIGPIPE.
    // Modules get the default back before they start.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(OnConnectionLost);
    XSetErrorHandler(OnProtocolError);
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
std::unique_ptr<Cover> MakeCover(SDL_Window*) { return nullptr; }
SDL_Rect XScreenBounds() { return SDL_Rect{0, 0, 0, 0}; }
void HandleXFailures(void (*)()) {}
void SurviveXErrorsFromTheStart() {}
}  // namespace plat::backend::x11

#endif
