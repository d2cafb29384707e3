// idle_source.h - where the service learns how long the desktop has been
// idle: the X server's screen-saver extension, or the Wayland compositor's
// idle notifications.  Each is a connection the service's loop waits on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace plat::service {

struct IdleReading {
    // Milliseconds since the last input; none when the source tells only by
    // an event that the delay has passed, and it hasn't yet.
    std::optional<int64_t> idleMs;
    // The desktop keeps the saver off (X: `xset s off`, or a client that
    // suspended the server's saver).
    bool off = false;
};

class IdleSource {
public:
    virtual ~IdleSource() = default;
    virtual const char* Name() const = 0;
    virtual int Fd() const = 0;
    // Sends what was queued; called before the loop sleeps on Fd().  True
    // when events already read were handled on the way: the loop must look
    // again before it sleeps.
    virtual bool Flush() { return false; }
    // Called after the sleep, readable telling whether Fd() was: reads
    // what came on the connection; false when it is lost.
    virtual bool Dispatch(bool readable) = 0;
    virtual IdleReading Read() = 0;
    // The delay the service waits for (an event-driven source is told it).
    virtual void SetDelay(int64_t /*ms*/) {}
    // Counting starts again now, as after input (a saver has ended).
    virtual void Restart() {}
    // Input to the desktop, as asked over the bus.
    virtual void SimulateActivity() {}
};

// The idle source of the X display (DISPLAY) or of the Wayland compositor
// (WAYLAND_DISPLAY); null, with a line on stderr, when it can't be had.
std::unique_ptr<IdleSource> OpenXIdle();
std::unique_ptr<IdleSource> OpenWaylandIdle();

}  // namespace plat::service
