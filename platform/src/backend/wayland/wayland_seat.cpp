// wayland_seat.cpp - the seat: its pointer, in the system's screen across the
// outputs, and its keyboard, through xkbcommon (wayland_keyboard.cpp).
#include "wayland_backend.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::backend::wayland {
namespace {

// Turns the seat's pointer and keyboard events into InputEvents. SeatCapabilities creates and
// releases the devices as the seat gains and loses them, and its listeners pass each event to the
// display's own methods or to keys_. Pointer positions are converted from surface to screen
// coordinates and kept in pointerX_ and pointerY_, which button events reuse. Everything gathers
// in pending_ until PollInput, which runs the dispatching, hands it to the caller. Buttons other
// than left, right and middle map to -1 here and are dropped by PointerButton.
int ButtonIndex(uint32_t button) {
    switch (button) {
    case BTN_LEFT: return 0;
    case BTN_RIGHT: return 1;
    case BTN_MIDDLE: return 2;
    default: return -1;
    }
}

// The seat's devices let go: by the request for it where the seat's

}  // namespace

// The compositor may send this again whenever the seat changes. Each device is compared with what
// is already held, so an unchanged capability neither makes a second object nor releases the one
// in use.
void WaylandDisplay::SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* self = static_cast<WaylandDisplay*>(data);
    const bool hasPointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !self->pointer_) {
        // libwayland keeps the address of the listener instead of copying it, hence static. The
        // events that are ignored still need a handler, since libwayland aborts when an event
        // arrives for an empty slot.
        static const wl_pointer_listener listener = {
            .enter = [](void* d, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
                static_cast<WaylandDisplay*>(d)->PointerEnter(serial, s, x, y);
            },
            .leave = [](void* d, wl_pointer*, uint32_t, wl_surface*) {
                static_cast<WaylandDisplay*>(d)->pointerOn_ = nullptr;
            },
            .motion = [](void* d, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                static_cast<WaylandDisplay*>(d)->PointerMove(x, y);
            },
            .button = [](void* d, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
                static_cast<WaylandDisplay*>(d)->PointerButton(button, state);
            },
            .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
            .frame = [](void*, wl_pointer*) {},
            .axis_source = [](void*, wl_pointer*, uint32_t) {},
            .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
            .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
            .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
        };
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &listener, self);
    } else if (!hasPointer && self->pointer_) {
        ReleaseDevice(self->pointer_, nullptr);
        self->pointer_ = nullptr;
        // No leave event can arrive through a released pointer, so the surface under it is
        // forgotten here.
        self->pointerOn_ = nullptr;
    }
    if (hasKeyboard && !self->keyboard_) {
        static const wl_keyboard_listener listener = {
            .keymap = [](void* d, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
                static_cast<WaylandDisplay*>(d)->KeymapArrived(format, fd, size);
            },
            .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
            .leave = [](void* d, wl_keyboard*, uint32_t, wl_surface*) {
                auto* self = static_cast<WaylandDisplay*>(d);
                self->keys_.Leave(self->pending_);
            },
            .key = [](void* d, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
                auto* self = static_cast<WaylandDisplay*>(d);
                self->keys_.Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, self->pending_);
            },
            .modifiers = [](void* d, wl_keyboard*, uint32_t, uint32_t down, uint32_t latched, uint32_t locked,
                            uint32_t group) {
                static_cast<WaylandDisplay*>(d)->keys_.Modifiers(down, latched, locked, group);
            },
            .repeat_info = [](void* d, wl_keyboard*, int32_t rate, int32_t delay) {
                static_cast<WaylandDisplay*>(d)->keys_.RepeatInfo(rate, delay);
            },
        };
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &listener, self);
    } else if (!hasKeyboard && self->keyboard_) {
        // Does what the leave handler does while the device still exists, as its own leave event
        // can no longer be counted on. Whatever keys_ adds to pending_ goes out with the next
        // PollInput.
        self->keys_.Leave(self->pending_);
        ReleaseDevice(nullptr, self->keyboard_);
        self->keyboard_ = nullptr;
    }
}

void WaylandDisplay::KeymapArrived(uint32_t format, int fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // The protocol asks for a private mapping from version 7 of the seat on; a shared one may
        // fail there.
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            const char* text = static_cast<const char*>(map);
            // The size counts the closing NUL, so strnlen finds the real length and also stops at
            // the end of the mapping if there is no NUL.
            if (!keys_.UseKeymap(std::string(text, strnlen(text, size))))
                std::fprintf(stderr, "tessaly: xkbcommon can't read the compositor's keymap\n");
            munmap(map, size);
        }
    }
    // The descriptor belongs to the client once the event has arrived, so it is closed on every
    // path, including an unknown format or a failed mapping.
    close(fd);
}

void WaylandDisplay::PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    pointerSerial_ = serial;
    // Stays null when the surface is none of ours, and PointerMove then ignores the position.
    pointerOn_ = nullptr;
    for (const auto& s : surfaces_)
        if (s->surface() == surface) pointerOn_ = s.get();
    // The cursor image is undefined after each enter, so a hidden pointer has to be hidden again,
    // with this enter's serial.
    if (!pointerShown_) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    PointerMove(sx, sy);
}

void WaylandDisplay::PointerMove(wl_fixed_t sx, wl_fixed_t sy) {
    if (!pointerOn_) return;
    int x = 0, y = 0;
    pointerOn_->ToScreen(wl_fixed_to_double(sx), wl_fixed_to_double(sy), &x, &y);
    // Keeps the position on a pixel of the screen: with width_ 1920, an x of 1920 becomes 1919.
    // The comparison below comes after this, so moving along beyond an edge adds no events.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    if (x == pointerX_ && y == pointerY_) return;
    pointerX_ = x;
    pointerY_ = y;
    AddPointerEvent(InputEvent::Kind::MouseMove);
}

void WaylandDisplay::PointerButton(uint32_t button, uint32_t state) {
    const int index = ButtonIndex(button);
    if (index < 0) return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    AddPointerEvent(pressed ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, index);
}

void WaylandDisplay::AddPointerEvent(InputEvent::Kind kind, int button) {
    InputEvent e;
    e.kind = kind;
    // Every event carries the last known position, because Wayland's button events have none of
    // their own.
    e.x = pointerX_;
    e.y = pointerY_;
    e.button = button;
    pending_.push_back(e);
}

void WaylandDisplay::WarpPointer(int x, int y) {
    // A client can't move the seat's pointer; the system knows its new place.
    pointerX_ = x;
    pointerY_ = y;
}

void WaylandDisplay::ShowPointer(bool shown) {
    pointerShown_ = shown;
    // Hiding needs the serial of the latest enter. With the pointer on none of the surfaces only
    // the flag is kept, and PointerEnter acts on it later.
    if (!shown && pointer_ && pointerOn_) wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

// Waits for input and appends it to out; true means that something was added. A timeout of 0 makes
// one pass without waiting, and a negative one sets no time limit.
bool WaylandDisplay::PollInput(std::vector<InputEvent>& out, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Takes in what has already arrived before deciding whether to wait. The work that follows
        // runs on every pass, so changes to the lock, the outputs or their scale are handled even
        // when no input comes.
        if (!Dispatch(0)) Lost("the connection to the Wayland compositor was lost");
        if (lockFinished_) LockEnded();
        CoverNewOutputs();
        for (const auto& s : surfaces_) s->FollowOutputScale();
        keys_.Repeat(pending_);
        if (!pending_.empty() || timeoutMs == 0) break;
        // Only the time left is waited for, since a wake-up without input goes round the loop
        // again.
        int wait = timeoutMs < 0 ? -1 : std::max(timeoutMs - MsSince(start), 0);
        if (timeoutMs > 0 && wait == 0) break;
        const int repeat = keys_.MsToRepeat();
        // A held key has to repeat although the compositor sends nothing, so the wait ends when
        // the repeat is due: with 70 ms left and a repeat due in 25, it waits 25.
        if (repeat >= 0 && (wait < 0 || repeat < wait)) wait = repeat;
        if (!Dispatch(wait)) Lost("the connection to the Wayland compositor was lost");
    }
    const bool any = !pending_.empty();
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return any;
}


// Either argument may be null. The release requests came with version 3 of the seat; objects of an
// older version are only destroyed on the client's side.
void ReleaseDevice(wl_pointer* pointer, wl_keyboard* keyboard) {
    const auto version = [](void* p) { return wl_proxy_get_version(static_cast<wl_proxy*>(p)); };
    if (pointer && version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
    else if (pointer) wl_pointer_destroy(pointer);
    if (keyboard && version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard);
    else if (keyboard) wl_keyboard_destroy(keyboard);
}

}  // namespace plat::backend::wayland
