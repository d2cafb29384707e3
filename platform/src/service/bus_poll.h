// bus_poll.h - an sd-bus connection in the service's one poll loop.
#pragma once

#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstdint>

namespace plat::service {

// What to wait for on bus, and the bus's own deadline folded into
// *timeoutMs (monotonic milliseconds, -1 for none).
pollfd BusPollFd(sd_bus* bus, int64_t* deadlineMs);
// Handles everything the bus has read or is due; false when the
// connection is lost.
bool ProcessBus(sd_bus* bus);

// The monotonic clock, in milliseconds.
int64_t NowMs();

}  // namespace plat::service
