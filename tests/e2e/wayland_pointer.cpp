// wayland_pointer.cpp - a virtual pointer on a wlroots compositor's seat.
#include "wayland_pointer.h"

#ifdef TESSALY_E2E_VIRTUAL_POINTER

#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "wlr_virtual_pointer-client-protocol.h"

namespace e2e {
namespace {

constexpr uint32_t kPressed = 1, kReleased = 0;   // wl_pointer's button states
constexpr int kSettleMs = 150;                    // for the compositor to pass the event on
constexpr uint32_t kStepMs = 20;                  // event times apart

// Filled by OnGlobal while the constructor waits in its first roundtrip. It lives on the
// constructor's stack, so the registry that points to it must be destroyed before the constructor
// returns.
struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

// Called once for each global announced. The first seat is kept if there are several, and both
// objects are bound at version 1, so no later request may be used on them.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
// Nothing to do, but the entry can't be null: libwayland aborts on an event whose listener
// function is missing.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

}  // namespace

VirtualPointer::VirtualPointer(const std::string& socket) {
    display_ = wl_display_connect(socket.c_str());
    if (!display_) {
        why_ = "can't connect to " + socket;
        return;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kRegistry, &g);
    // The globals are announced before the roundtrip's own reply, so g is filled when this
    // returns.
    wl_display_roundtrip(display_);
    if (!g.manager) {
        why_ = "the compositor offers no virtual pointer";
    } else {
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
        zwlr_virtual_pointer_manager_v1_destroy(g.manager);
        // The seat gets its pointer, and its clients theirs, before the first move.
        wl_display_roundtrip(display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    }
    if (g.seat) wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
}

VirtualPointer::~VirtualPointer() {
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (display_) {
        // Disconnecting doesn't flush, so the roundtrip carries the destroy request out first.
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

// Ends the event group and waits until the compositor has handled it. True means the connection
// held, not that a client has seen the event; the sleep gives it time for that.
bool VirtualPointer::Send() {
    zwlr_virtual_pointer_v1_frame(pointer_);
    const bool sent = wl_display_roundtrip(display_) >= 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    return sent;
}

bool VirtualPointer::MoveTo(int x, int y, int layoutW, int layoutH) {
    if (!pointer_) return false;
    // The position goes as a fraction of the layout: 1000 of 1440 is about 0.69 of its width.
    // Times run 20, 40, 60 from the first event.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_ += kStepMs, uint32_t(x), uint32_t(y), uint32_t(layoutW),
                                            uint32_t(layoutH));
    return Send();
}

bool VirtualPointer::MoveBy(int dx, int dy) {
    if (!pointer_) return false;
    // Wayland's fixed point has 8 fraction bits, so 1 goes out as 256.
    zwlr_virtual_pointer_v1_motion(pointer_, time_ += kStepMs, wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    return Send();
}

bool VirtualPointer::Click(uint32_t button) {
    if (!pointer_) return false;
    zwlr_virtual_pointer_v1_button(pointer_, time_ += kStepMs, button, kPressed);
    // The press gets a frame of its own; Send closes the release's.
    zwlr_virtual_pointer_v1_frame(pointer_);
    zwlr_virtual_pointer_v1_button(pointer_, time_ += kStepMs, button, kReleased);
    return Send();
}

}  // namespace e2e

#else

namespace e2e {
// pointer_ stays null, so ok() is false and why() gives this reason.
VirtualPointer::VirtualPointer(const std::string&) : why_("this build has no Wayland client code for the tests") {}
VirtualPointer::~VirtualPointer() = default;
bool VirtualPointer::MoveTo(int, int, int, int) { return false; }
bool VirtualPointer::MoveBy(int, int) { return false; }
bool VirtualPointer::Click(uint32_t) { return false; }
bool VirtualPointer::Send() { return false; }
}  // namespace e2e

#endif
