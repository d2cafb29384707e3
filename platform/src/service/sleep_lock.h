// sleep_lock.h - the saver comes on before the machine sleeps, so that it
// wakes up covered (behind the password when the saver asks for one).  The
// login manager (logind) tells of sleep with PrepareForSleep and waits for
// those who hold a delay inhibitor; without it the service says so once.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

#include "saver_control.h"

namespace plat::service {

class SleepLock {
public:
    explicit SleepLock(SaverControl& control);
    ~SleepLock();
    SleepLock(const SleepLock&) = delete;
    SleepLock& operator=(const SleepLock&) = delete;

    sd_bus* Bus() const { return bus_; }     // null without the login manager
    bool Process();
    void Lost();
    // The saver is up (or could not be started): sleep may go on.
    void LetSleep();
    // When LetSleep is due, on the monotonic clock (-1: nothing waits).
    int64_t LetSleepAtMs() const { return letSleepAtMs_; }
    std::string Describe() const;

    void PrepareForSleep(bool sleeping);

private:
    bool TakeDelay();

    SaverControl& control_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    int delayFd_ = -1;
    int64_t letSleepAtMs_ = -1;
    std::string why_;
};

}  // namespace plat::service
