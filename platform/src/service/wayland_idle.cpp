// wayland_idle.cpp - idle on Wayland: the compositor tells when its seat
// has had no input for the delay (ext-idle-notify-v1, else KDE's
// org_kde_kwin_idle), and when input comes again.  It applies its own idle
// inhibitors (a player's zwp_idle_inhibit) before it says so.  There is no
// asking how long the desktop has been idle: the time is counted from the
// event, and the notification is made anew to count from now (a saver has
// ended, the delay has changed).
#include "idle_source.h"

#include <cstdio>
#include <cstring>

#include "bus_poll.h"

#ifdef TESSALY_HAVE_WAYLAND
#include <wayland-client.h>
#ifdef TESSALY_HAVE_EXT_IDLE
#include "ext-idle-notify-v1-client-protocol.h"
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
#include "idle-client-protocol.h"
#endif
#endif

namespace plat::service {

#if defined(TESSALY_HAVE_WAYLAND) && (defined(TESSALY_HAVE_EXT_IDLE) || defined(TESSALY_HAVE_KDE_IDLE))
namespace {

// Turns the compositor's idled and resumed events into the idle time that the service's loop asks
// for. Bind must succeed before the rest is used, since Notify relies on a seat and a protocol.
// SetDelay then makes the first notification, whose events set and clear idled_, and Read derives
// the time from that flag. Flush and Dispatch go around each poll and share reading_, which pairs
// a prepared read with its end. Listeners hold the object's address, so it must stay in place.
class WaylandIdle final : public IdleSource {
public:
    explicit WaylandIdle(wl_display* display) : display_(display) {}
    ~WaylandIdle() override;

    // Binds the seat and an idle protocol; false when the compositor has none.
    bool Bind();

    const char* Name() const override;
    int Fd() const override { return wl_display_get_fd(display_); }
    bool Flush() override;
    bool Dispatch(bool readable) override;
    IdleReading Read() override;
    void SetDelay(int64_t ms) override;
    // A notification that has fired says nothing more until input comes, so the next idle period
    // needs a fresh one.
    void Restart() override { Notify(); }
    void SimulateActivity() override;

    // The compositor's events.
    void Global(wl_registry* registry, uint32_t name, const char* interface);
    void Idled() {
        idled_ = true;
        idledAtMs_ = NowMs();
    }
    void Resumed() { idled_ = false; }

private:
    void Notify();
    void DropNotification();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
#ifdef TESSALY_HAVE_EXT_IDLE
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
#endif
    int64_t delayMs_ = 0;
    bool idled_ = false;
    int64_t idledAtMs_ = 0;
    bool reading_ = false;     // a read is prepared (between Flush and Dispatch)
};

WaylandIdle& Self(void* data) { return *static_cast<WaylandIdle*>(data); }

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    Self(data).Global(registry, name, interface);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

#ifdef TESSALY_HAVE_EXT_IDLE
void OnExtIdled(void* data, ext_idle_notification_v1*) { Self(data).Idled(); }
void OnExtResumed(void* data, ext_idle_notification_v1*) { Self(data).Resumed(); }
const ext_idle_notification_v1_listener kExtListener = {OnExtIdled, OnExtResumed};
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) { Self(data).Idled(); }
void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) { Self(data).Resumed(); }
const org_kde_kwin_idle_timeout_listener kKdeListener = {OnKdeIdle, OnKdeResumed};
#endif

// Runs for each global the registry announces, from Bind's roundtrip on. The null checks keep the
// first object of each kind: with several seats, the first one announced is watched.
void WaylandIdle::Global(wl_registry* registry, uint32_t name, const char* interface) {
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
#ifdef TESSALY_HAVE_EXT_IDLE
    if (!notifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        notifier_ = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    if (!kdeIdle_ && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        kdeIdle_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
#endif
}

bool WaylandIdle::Bind() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The compositor announces its globals before it answers the roundtrip, so Global has filled
    // the members when this returns.
    if (wl_display_roundtrip(display_) < 0 || !seat_) return false;
    bool found = false;
#ifdef TESSALY_HAVE_EXT_IDLE
    found = found || notifier_;
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    found = found || kdeIdle_;
#endif
    return found;
}

WaylandIdle::~WaylandIdle() {
    DropNotification();
#ifdef TESSALY_HAVE_EXT_IDLE
    if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
#endif
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    // When poll reports an error on the descriptor, the loop ends between Flush and Dispatch and
    // leaves a prepared read to give back.
    if (reading_) wl_display_cancel_read(display_);
    wl_display_disconnect(display_);
}

const char* WaylandIdle::Name() const {
#ifdef TESSALY_HAVE_EXT_IDLE
    if (notifier_) return "the compositor's idle notifications (ext-idle-notify-v1)";
#endif
    return "the compositor's idle timeouts (org_kde_kwin_idle)";
}

void WaylandIdle::DropNotification() {
#ifdef TESSALY_HAVE_EXT_IDLE
    if (notification_) ext_idle_notification_v1_destroy(notification_);
    notification_ = nullptr;
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    if (kdeTimeout_) org_kde_kwin_idle_timeout_release(kdeTimeout_);
    kdeTimeout_ = nullptr;
#endif
    // The destroyed object can no longer deliver its resumed event, so the flag would otherwise
    // stay set.
    idled_ = false;
}

// A notification for the delay, counting from now.
void WaylandIdle::Notify() {
    DropNotification();
    // Without a positive delay nothing is requested, and no idled event follows.
    if (delayMs_ <= 0) return;
    const uint32_t timeout = uint32_t(delayMs_);
#ifdef TESSALY_HAVE_EXT_IDLE
    if (notifier_) {
        notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, timeout, seat_);
        ext_idle_notification_v1_add_listener(notification_, &kExtListener, this);
        // ext-idle-notify wins when both protocols are bound; a KDE timeout as well would drive
        // the same flag.
        return;
    }
#endif
#ifdef TESSALY_HAVE_KDE_IDLE
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, timeout);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kKdeListener, this);
#endif
}

void WaylandIdle::SetDelay(int64_t ms) {
    // The service calls this whenever win.ini changes; an unchanged delay must not restart the
    // count.
    if (ms == delayMs_) return;
    delayMs_ = ms;
    Notify();
}

void WaylandIdle::SimulateActivity() {
#ifdef TESSALY_HAVE_KDE_IDLE
    if (kdeTimeout_) {
        org_kde_kwin_idle_timeout_simulate_user_activity(kdeTimeout_);
        // Cleared without waiting for the resumed event, so that a Read before the next dispatch
        // already sees the activity.
        idled_ = false;
        return;
    }
#endif
    Notify();    // ext-idle-notify has no such request: count from now
}

IdleReading WaylandIdle::Read() {
    IdleReading reading;
    // The event comes when the delay has already passed, so the delay is added: 600000 ms and an
    // event 5000 ms ago give 605000 ms.
    if (idled_) reading.idleMs = delayMs_ + (NowMs() - idledAtMs_);
    return reading;
}

// libwayland's way to sleep on its descriptor: events already read are
// handled first, the read is prepared and the requests flushed.
bool WaylandIdle::Flush() {
    // Each prepared read needs its own read or cancel, so a second Flush prepares no other.
    if (reading_) return false;
    bool handled = false;
    while (wl_display_prepare_read(display_) != 0) handled = wl_display_dispatch_pending(display_) > 0 || handled;
    reading_ = true;
    wl_display_flush(display_);
    // True makes the service poll without waiting: an event handled here has left the descriptor
    // and would not wake it.
    return handled;
}

bool WaylandIdle::Dispatch(bool readable) {
    if (reading_) {
        reading_ = false;
        if (readable) {
            if (wl_display_read_events(display_) < 0) return false;
        } else {
            // Poll woke for something else or timed out; the prepared read is given up before the
            // next Flush prepares another.
            wl_display_cancel_read(display_);
        }
    }
    // Reading only queues the events; Idled and Resumed run from here, before the service
    // evaluates again.
    return wl_display_dispatch_pending(display_) >= 0;
}

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdle() {
    // Null means the display in WAYLAND_DISPLAY, or wayland-0 when that is unset, the default
    // SessionKey uses too.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "tessaly: can't connect to the Wayland compositor\n");
        return nullptr;
    }
    auto idle = std::make_unique<WaylandIdle>(display);
    // On failure the unique_ptr destroys the object, which also disconnects the display.
    if (!idle->Bind()) {
        std::fprintf(stderr, "tessaly: the Wayland compositor offers no idle notifications "
                             "(ext-idle-notify-v1 or org_kde_kwin_idle)\n");
        return nullptr;
    }
    return idle;
}

#else

std::unique_ptr<IdleSource> OpenWaylandIdle() {
    std::fprintf(stderr, "tessaly: this build can't tell idle on Wayland\n");
    return nullptr;
}

#endif

}  // namespace plat::service
