// screensaver_bus.h - org.freedesktop.ScreenSaver on the session bus, where
// players and browsers ask that the saver stay off while they play
// (Inhibit), and desktops ask it to start now (SetActive).  Offered only
// when nobody else owns the name: a desktop that has its own (GNOME, KDE)
// keeps it.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "saver_control.h"

namespace plat::service {

struct Inhibitor {
    uint32_t cookie = 0;
    std::string app;
    std::string reason;
    std::string sender;          // the caller's unique name: only it may end the inhibitor
    sd_bus_track* track = nullptr;   // ends the inhibitor when the caller leaves the bus
};

class ScreenSaverBus {
public:
    explicit ScreenSaverBus(SaverControl& control);
    ~ScreenSaverBus();
    ScreenSaverBus(const ScreenSaverBus&) = delete;
    ScreenSaverBus& operator=(const ScreenSaverBus&) = delete;

    sd_bus* Bus() const { return bus_; }     // null without a session bus
    bool Process();                           // false when the bus is lost
    void Lost();                              // no bus from now on

    bool Inhibited() const { return !inhibitors_.empty(); }
    const std::vector<Inhibitor>& Inhibitors() const { return inhibitors_; }
    void EmitActiveChanged(bool active);
    // One line for the status: whether the name is ours.
    std::string Describe() const;

    // The method handlers (sd-bus's vtable calls them).
    int Inhibit(sd_bus_message* m, sd_bus_error* error);
    int UnInhibit(sd_bus_message* m, sd_bus_error* error);
    SaverControl& Control() { return control_; }
    void CallerGone(sd_bus_track* track);

private:
    void Remove(size_t index);

    SaverControl& control_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* slots_[2] = {nullptr, nullptr};
    bool owned_ = false;
    std::string why_;                       // without the name: why
    std::vector<Inhibitor> inhibitors_;
    uint32_t lastCookie_ = 0;
};

}  // namespace plat::service
