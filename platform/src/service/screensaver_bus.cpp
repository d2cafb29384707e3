// screensaver_bus.cpp - the org.freedesktop.ScreenSaver interface, at
// /org/freedesktop/ScreenSaver and at /ScreenSaver (where some older
// callers look), through sd-bus.
#include "screensaver_bus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bus_poll.h"

namespace plat::service {
namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPaths[2] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// Enough for every player and browser at once; a caller that asks for more
// is refused rather than let grow the service without bound.
constexpr size_t kMostInhibitors = 256;
// An application's name and its reason are kept and shown this long at most.
constexpr size_t kLongestText = 200;

ScreenSaverBus& Self(void* userdata) { return *static_cast<ScreenSaverBus*>(userdata); }

int OnInhibit(sd_bus_message* m, void* userdata, sd_bus_error* error) { return Self(userdata).Inhibit(m, error); }
int OnUnInhibit(sd_bus_message* m, void* userdata, sd_bus_error* error) { return Self(userdata).UnInhibit(m, error); }

int OnSimulateUserActivity(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Self(userdata).Control().SimulateActivity();
    return sd_bus_reply_method_return(m, "");
}

int OnGetActive(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "b", int(Self(userdata).Control().SaverRuns()));
}

// SetActive(true) starts the saver now.  SetActive(false) does not end a
// running one: it may be asking for its password, and a bus call must not
// get past that; the answer says the saver still runs.
int OnSetActive(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int wanted = 0;
    if (const int r = sd_bus_message_read(m, "b", &wanted); r < 0) return r;
    SaverControl& control = Self(userdata).Control();
    const bool runs = wanted ? control.StartSaverNow() : control.SaverRuns();
    return sd_bus_reply_method_return(m, "b", int(wanted ? runs : !runs));
}

int OnGetActiveTime(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "u", Self(userdata).Control().ActiveSeconds());
}

int OnGetSessionIdleTime(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "u", Self(userdata).Control().IdleSeconds());
}

int OnCallerGone(sd_bus_track* track, void* userdata) {
    Self(userdata).CallerGone(track);
    return 0;
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_ARGS("Inhibit", SD_BUS_ARGS("s", application_name, "s", reason_for_inhibit),
                            SD_BUS_RESULT("u", cookie), OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("UnInhibit", SD_BUS_ARGS("u", cookie), SD_BUS_NO_RESULT, OnUnInhibit,
                            SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SimulateUserActivity", "", "", OnSimulateUserActivity, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("GetActive", SD_BUS_NO_ARGS, SD_BUS_RESULT("b", active), OnGetActive,
                            SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("SetActive", SD_BUS_ARGS("b", e), SD_BUS_RESULT("b", active), OnSetActive,
                            SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("GetActiveTime", SD_BUS_NO_ARGS, SD_BUS_RESULT("u", seconds), OnGetActiveTime,
                            SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("GetSessionIdleTime", SD_BUS_NO_ARGS, SD_BUS_RESULT("u", seconds),
                            OnGetSessionIdleTime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_ARGS("ActiveChanged", SD_BUS_ARGS("b", new_value), 0),
    SD_BUS_VTABLE_END};

std::string Cut(const char* text) {
    std::string s = text ? text : "";
    if (s.size() > kLongestText) s.resize(kLongestText);
    return s;
}

}  // namespace

ScreenSaverBus::ScreenSaverBus(SaverControl& control) : control_(control) {
    if (int r = sd_bus_open_user(&bus_); r < 0) {
        bus_ = nullptr;
        why_ = std::string("no session bus (") + std::strerror(-r) + ")";
        std::fprintf(stderr, "tessaly: %s: players can't keep the saver off over D-Bus\n", why_.c_str());
        return;
    }
    for (int i = 0; i < 2; ++i) sd_bus_add_object_vtable(bus_, &slots_[i], kPaths[i], kInterface, kVtable, this);
    const int r = sd_bus_request_name(bus_, kName, 0);
    if (r > 0) {
        owned_ = true;
        return;
    }
    for (auto*& slot : slots_) slot = sd_bus_slot_unref(slot);
    why_ = r == -EEXIST ? std::string(kName) + " belongs to another program (the desktop's own saver)"
                        : std::string("can't take ") + kName + " (" + std::strerror(-r) + ")";
    std::fprintf(stderr, "tessaly: %s; going on without it\n", why_.c_str());
}

ScreenSaverBus::~ScreenSaverBus() { Lost(); }

void ScreenSaverBus::Lost() {
    for (auto& inhibitor : inhibitors_) sd_bus_track_unref(inhibitor.track);
    inhibitors_.clear();
    for (auto*& slot : slots_) slot = sd_bus_slot_unref(slot);
    if (bus_) bus_ = sd_bus_flush_close_unref(bus_);
    if (owned_) why_ = "the session bus was lost";
    owned_ = false;
}

bool ScreenSaverBus::Process() {
    if (!bus_) return true;
    return ProcessBus(bus_);
}

std::string ScreenSaverBus::Describe() const {
    return owned_ ? std::string(kName) + " on the session bus" : why_;
}

int ScreenSaverBus::Inhibit(sd_bus_message* m, sd_bus_error* error) {
    const char* app = nullptr;
    const char* reason = nullptr;
    if (const int r = sd_bus_message_read(m, "ss", &app, &reason); r < 0) return r;
    if (inhibitors_.size() >= kMostInhibitors)
        return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many inhibitors");
    Inhibitor inhibitor;
    do inhibitor.cookie = ++lastCookie_;
    while (inhibitor.cookie == 0);
    inhibitor.app = Cut(app);
    inhibitor.reason = Cut(reason);
    inhibitor.sender = Cut(sd_bus_message_get_sender(m));
    // The inhibitor lasts while its caller is on the bus: a player that
    // crashes or quits without UnInhibit does not keep the saver off.
    if (int r = sd_bus_track_new(bus_, &inhibitor.track, OnCallerGone, this); r < 0) return r;
    if (int r = sd_bus_track_add_sender(inhibitor.track, m); r < 0) {
        sd_bus_track_unref(inhibitor.track);
        return r;
    }
    inhibitors_.push_back(inhibitor);
    control_.InhibitorsChanged();
    return sd_bus_reply_method_return(m, "u", inhibitor.cookie);
}

int ScreenSaverBus::UnInhibit(sd_bus_message* m, sd_bus_error* error) {
    uint32_t cookie = 0;
    if (const int r = sd_bus_message_read(m, "u", &cookie); r < 0) return r;
    const char* sender = sd_bus_message_get_sender(m);
    for (size_t i = 0; i < inhibitors_.size(); ++i) {
        if (inhibitors_[i].cookie != cookie) continue;
        // Only its own caller ends an inhibitor: another client can't turn
        // the saver back on under a player.
        if (!sender || inhibitors_[i].sender != sender)
            return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "the inhibitor is another caller's");
        Remove(i);
        control_.InhibitorsChanged();
        break;
    }
    // An unknown cookie (ended twice, or by its caller's leaving) is no fault.
    return sd_bus_reply_method_return(m, "");
}

// sd-bus calls this for as long as an empty track is kept, and holds a
// reference of its own meanwhile: ours is dropped right here.
void ScreenSaverBus::CallerGone(sd_bus_track* track) {
    for (size_t i = 0; i < inhibitors_.size(); ++i) {
        if (inhibitors_[i].track != track) continue;
        Remove(i);
        control_.InhibitorsChanged();
        return;
    }
}

void ScreenSaverBus::Remove(size_t index) {
    sd_bus_track_unref(inhibitors_[index].track);
    inhibitors_.erase(inhibitors_.begin() + long(index));
}

void ScreenSaverBus::EmitActiveChanged(bool active) {
    if (!owned_) return;
    for (const char* path : kPaths) sd_bus_emit_signal(bus_, path, kInterface, "ActiveChanged", "b", int(active));
}

}  // namespace plat::service
