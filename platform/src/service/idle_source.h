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
    // Reads what came on the connection; false when it is lost.
    virtual bool Dispatch() = 0;
    // Sends what was queued; to be called before the loop sleeps.
    virtual void Flush() {}
    virtual IdleReading Read() = 0;
    // The delay the service waits for (an event-driven source is told it).
    virtual void SetDelay(int64_t /*ms*/) {}
    // Counting starts again now, as after input (a saver has ended).
    virtual void Restart() {}
    // Input to the desktop, as asked over the bus.
    virtual void SimulateActivity() {}
};

// The idle source of the desktop this process was started in, by DISPLAY
// then WAYLAND_DISPLAY; null, with a line on stderr, when there is none.
std::unique_ptr<IdleSource> OpenXIdle();
std::unique_ptr<IdleSource> OpenWaylandIdle();

}  // namespace plat::service
