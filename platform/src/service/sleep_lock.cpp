// sleep_lock.cpp - logind's PrepareForSleep and a delay inhibitor, on the
// system bus.
#include "sleep_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bus_poll.h"

namespace plat::service {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// Time for the saver to map its window and take the screen before the
// machine may sleep; logind waits no longer than its own limit anyway.
constexpr int64_t kSaverUpMs = 1500;

int OnPrepareForSleep(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int sleeping = 0;
    if (sd_bus_message_read(m, "b", &sleeping) >= 0) static_cast<SleepLock*>(userdata)->PrepareForSleep(sleeping);
    return 0;
}

}  // namespace

SleepLock::SleepLock(SaverControl& control) : control_(control) {
    if (int r = sd_bus_open_system(&bus_); r < 0) {
        bus_ = nullptr;
        why_ = std::string("no system bus (") + std::strerror(-r) + ")";
    } else if (int r = sd_bus_match_signal(bus_, &match_, kLogind, kManagerPath, kManager, "PrepareForSleep",
                                           OnPrepareForSleep, this);
               r < 0) {
        why_ = std::string("can't follow the login manager (") + std::strerror(-r) + ")";
    } else if (TakeDelay()) {
        return;
    }
    std::fprintf(stderr, "tessaly: no login manager (logind): %s; the saver is not started before the machine sleeps\n",
                 why_.c_str());
    Lost();
}

SleepLock::~SleepLock() { Lost(); }

void SleepLock::Lost() {
    if (delayFd_ >= 0) close(delayFd_);
    delayFd_ = -1;
    letSleepAtMs_ = -1;
    match_ = sd_bus_slot_unref(match_);
    if (bus_) bus_ = sd_bus_flush_close_unref(bus_);
}

bool SleepLock::TakeDelay() {
    if (delayFd_ >= 0) return true;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, kLogind, kManagerPath, kManager, "Inhibit", &error, &reply, "ssss", "sleep",
                               "Tessaly", "The screen saver comes on before the machine sleeps", "delay");
    int fd = -1;
    if (r >= 0) r = sd_bus_message_read(reply, "h", &fd);
    // The descriptor belongs to the reply: a copy of our own is kept.
    if (r >= 0) delayFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (r < 0 || delayFd_ < 0)
        why_ = error.message ? error.message : std::strerror(r < 0 ? -r : EBADF);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return delayFd_ >= 0;
}

bool SleepLock::Process() { return !bus_ || ProcessBus(bus_); }

void SleepLock::PrepareForSleep(bool sleeping) {
    if (!sleeping) {
        // Back from sleep: held again for the next time.
        if (!TakeDelay()) std::fprintf(stderr, "tessaly: can't delay the next sleep: %s\n", why_.c_str());
        return;
    }
    control_.BeforeSleep();
    letSleepAtMs_ = control_.SaverRuns() ? NowMs() + kSaverUpMs : NowMs();
}

void SleepLock::LetSleep() {
    if (delayFd_ >= 0) close(delayFd_);
    delayFd_ = -1;
    letSleepAtMs_ = -1;
}

std::string SleepLock::Describe() const {
    return bus_ ? "the saver comes on before the machine sleeps (logind)" : "no login manager: " + why_;
}

}  // namespace plat::service
