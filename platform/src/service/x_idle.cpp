// x_idle.cpp - idle on X: the server's own screen-saver extension
// (MIT-SCREEN-SAVER).  The server counts the time since the last input, and
// `xset s reset` or a player's XResetScreenSaver resets it, so they count as
// input here too.  The service only asks when its delay could have passed;
// the extension's notify events (the server's own saver coming on or off)
// wake it in between.
#include "idle_source.h"

#include <cstdio>
#include <cstdlib>

#ifdef TESSALY_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace plat::service {

#ifdef TESSALY_HAVE_XSS
namespace {

// The server's own timer is seen to have passed this long without its saver
// coming on: a client has suspended it (XScreenSaverSuspend, as players do).
constexpr int64_t kSuspendedMarginMs = 1000;

// The display went away with the session: the service has nothing left to do.
int DisplayLost(Display*) {
    std::fprintf(stderr, "tessaly: the X display is gone; the service ends\n");
    std::_Exit(0);
}

class XIdle final : public IdleSource {
public:
    XIdle(Display* dpy) : dpy_(dpy), info_(XScreenSaverAllocInfo()) {
        XScreenSaverSelectInput(dpy_, DefaultRootWindow(dpy_), ScreenSaverNotifyMask);
        XFlush(dpy_);
    }
    ~XIdle() override {
        XFree(info_);
        XCloseDisplay(dpy_);
    }

    const char* Name() const override { return "the X server's screen saver (MIT-SCREEN-SAVER)"; }
    int Fd() const override { return ConnectionNumber(dpy_); }
    bool Flush() override {
        XFlush(dpy_);
        return false;
    }

    bool Dispatch(bool /*readable*/) override {
        while (XPending(dpy_)) {
            XEvent event;
            XNextEvent(dpy_, &event);   // each notify only wakes the loop, which asks afresh
        }
        return true;
    }

    IdleReading Read() override {
        IdleReading reading;
        if (!XScreenSaverQueryInfo(dpy_, DefaultRootWindow(dpy_), info_)) return reading;
        reading.idleMs = int64_t(info_->idle);
        if (info_->state == ScreenSaverDisabled) reading.off = true;   // xset s off
        // Suspension shows only as the server's timer having passed (nothing
        // left till it) with its saver still off; it is seen where that timer
        // is no longer than ours.  The timer is asked for only then, to tell
        // a suspension from the moment the server's saver is just coming on.
        if (info_->state == ScreenSaverOff && info_->til_or_since == 0) {
            int timeout = 0, interval = 0, blanking = 0, exposures = 0;
            XGetScreenSaver(dpy_, &timeout, &interval, &blanking, &exposures);
            if (timeout > 0 && *reading.idleMs >= timeout * int64_t(1000) + kSuspendedMarginMs) reading.off = true;
        }
        return reading;
    }

    void SimulateActivity() override {
        XResetScreenSaver(dpy_);
        XFlush(dpy_);
    }

private:
    Display* dpy_;
    XScreenSaverInfo* info_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenXIdle() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "tessaly: can't open the X display %s\n", std::getenv("DISPLAY"));
        return nullptr;
    }
    int events = 0, errors = 0;
    if (!XScreenSaverQueryExtension(dpy, &events, &errors)) {
        std::fprintf(stderr, "tessaly: the X server has no screen-saver extension (MIT-SCREEN-SAVER)\n");
        XCloseDisplay(dpy);
        return nullptr;
    }
    XSetIOErrorHandler(DisplayLost);
    return std::make_unique<XIdle>(dpy);
}

#else

std::unique_ptr<IdleSource> OpenXIdle() {
    std::fprintf(stderr, "tessaly: this build can't tell idle on X (built without libXss)\n");
    return nullptr;
}

#endif

}  // namespace plat::service
