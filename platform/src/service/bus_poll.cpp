// bus_poll.cpp - sd-bus's descriptor, events and deadline for poll().
#include "bus_poll.h"

#include <time.h>

namespace plat::service {

int64_t NowMs() {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

pollfd BusPollFd(sd_bus* bus, int64_t* deadlineMs) {
    pollfd p {sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0};
    uint64_t usec = UINT64_MAX;
    if (sd_bus_get_timeout(bus, &usec) >= 0 && usec != UINT64_MAX) {
        // An absolute time on the monotonic clock; rounded up, so that the
        // loop does not wake just before it and sleep again for nothing.
        const int64_t at = int64_t((usec + 999) / 1000);
        if (*deadlineMs < 0 || at < *deadlineMs) *deadlineMs = at;
    }
    return p;
}

bool ProcessBus(sd_bus* bus) {
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) return false;
        if (r == 0) return true;
    }
}

}  // namespace plat::service
