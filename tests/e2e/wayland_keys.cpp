// wayland_keys.cpp - a keyboard of the test's own on a Wayland seat: the
// keymap of a layout, and keys pressed by their codes, as a real keyboard
// of that layout sends them.
#include "wayland_keys.h"

#ifdef TESSALY_E2E_VIRTUAL_KEYBOARD

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace e2e {
namespace {

// Plays a list of key codes to a Wayland compositor as a virtual keyboard, in one short-lived
// connection. PressKeys first has xkbcommon compile the layout to text, then connects and lets the
// registry callback fill a Globals with the seat and the keyboard manager. The keymap goes over in
// a memory file before the first key, since the codes mean nothing without it. Failures come back
// as a sentence, and an empty string means the keys were sent.
constexpr uint32_t kPressed = 1, kReleased = 0;   // wl_keyboard's key states
constexpr int kBindMs = 400;                      // for the client to take the new keymap
constexpr int kKeyMs = 30;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    // The first seat announced is kept. Version 1 is enough, as the seat is only handed to the
    // manager.
    if (!std::strcmp(interface, wl_seat_interface.name) && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        g->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
// libwayland aborts on an event whose listener entry is null, so this empty handler has to exist.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

// The layout's keymap as the compositor would compile it from its config.
std::string KeymapText(const std::string& layout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) return "";
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (keymap) {
        // The string is malloc'ed for the caller, so it is copied and freed here; a failure leaves
        // text empty.
        if (char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = s;
            free(s);
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string PressKeys(const std::string& socket, const std::string& layout, const std::vector<int>& keys) {
    const std::string keymap = KeymapText(layout);
    if (keymap.empty()) return "xkbcommon has no keymap for the layout " + layout;
    wl_display* display = wl_display_connect(socket.c_str());
    if (!display) return "no connection to " + socket;
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    // OnGlobal runs inside this roundtrip, so g is filled once it returns.
    wl_display_roundtrip(display);
    std::string why;
    if (!g.seat || !g.manager) {
        why = "the compositor offers no virtual keyboard";
    } else {
        zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.manager, g.seat);
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        // The size counts the closing NUL, which the XKB v1 format includes; a short write counts
        // as failure.
        if (fd < 0 || write(fd, keymap.c_str(), keymap.size() + 1) != ssize_t(keymap.size() + 1)) {
            why = "no keymap file";
        } else {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(keymap.size() + 1));
            wl_display_roundtrip(display);
            Pause(kBindMs);
            // Stamps only have to rise: two keys send 1, 2, 3, 4.
            uint32_t time = 1;
            for (int key : keys) {
                zwp_virtual_keyboard_v1_key(keyboard, time++, uint32_t(key), kPressed);
                zwp_virtual_keyboard_v1_key(keyboard, time++, uint32_t(key), kReleased);
                wl_display_roundtrip(display);
                Pause(kKeyMs);
            }
        }
        // libwayland sent a duplicate of the descriptor, so this one is still ours to close.
        if (fd >= 0) close(fd);
        zwp_virtual_keyboard_v1_destroy(keyboard);
        // A connection error is permanent, so this last roundtrip also reports one that the
        // unchecked roundtrips above ran into.
        if (wl_display_roundtrip(display) < 0) why = "the compositor refused the keyboard";
    }
    if (g.manager) zwp_virtual_keyboard_manager_v1_destroy(g.manager);
    if (g.seat) wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return why;
}

}  // namespace e2e

#else

namespace e2e {
// The German layout test skips when the text begins with "this build", so keep those words first.
std::string PressKeys(const std::string&, const std::string&, const std::vector<int>&) {
    return "this build has no keyboard of the tests' own (libwayland-dev, libxkbcommon-dev, wayland-scanner)";
}
}  // namespace e2e

#endif
