// saver_control.h - what the service's bus interfaces may ask of it.
#pragma once

#include <cstdint>

namespace plat::service {

class SaverControl {
public:
    virtual ~SaverControl() = default;
    virtual bool SaverRuns() const = 0;
    virtual uint32_t ActiveSeconds() const = 0;     // how long the saver has run, 0 when it doesn't
    virtual uint32_t IdleSeconds() = 0;             // how long the desktop has been idle
    virtual bool StartSaverNow() = 0;               // false when it can't be started
    virtual void SimulateActivity() = 0;            // counts as input
    virtual void InhibitorsChanged() = 0;
    virtual void BeforeSleep() = 0;                 // the machine is about to sleep
};

}  // namespace plat::service
