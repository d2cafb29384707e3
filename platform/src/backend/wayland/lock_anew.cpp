// lock_anew.cpp - a lock taken over and unlocked on a connection of its own.
#include "lock_anew.h"

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ext-session-lock-v1-client-protocol.h"

namespace plat::backend::wayland {
namespace {

struct Answer {
    ext_session_lock_manager_v1* manager = nullptr;
    bool locked = false, finished = false;
};

// Reads what the compositor sends for up to ms; false when the connection is gone.
bool DispatchFor(wl_display* d, int ms) {
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) return false;
    wl_display_flush(d);
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
        if (wl_display_read_events(d) < 0) return false;
    } else {
        wl_display_cancel_read(d);
    }
    return wl_display_dispatch_pending(d) >= 0;
}

// One lock asked for and, once granted, unlocked; false when refused or unanswered.
bool LockAndUnlock(wl_display* d, Answer& a, int answerMs, bool* refused) {
    static const ext_session_lock_v1_listener listener = {
        .locked = [](void* data, ext_session_lock_v1*) { static_cast<Answer*>(data)->locked = true; },
        .finished = [](void* data, ext_session_lock_v1*) { static_cast<Answer*>(data)->finished = true; },
    };
    a.locked = a.finished = false;
    ext_session_lock_v1* lock = ext_session_lock_manager_v1_lock(a.manager);
    ext_session_lock_v1_add_listener(lock, &listener, &a);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerMs);
    while (!a.locked && !a.finished && std::chrono::steady_clock::now() < until)
        if (!DispatchFor(d, 50)) return false;
    *refused = a.finished && !a.locked;
    if (a.locked) {
        // Granted (and perhaps ended at once): unlocked either way.
        ext_session_lock_v1_unlock_and_destroy(lock);
        return wl_display_roundtrip(d) >= 0;
    }
    // Refused, or not answered yet: a lock still pending is left to the
    // connection's end, which the compositor takes as abandoning it.
    if (a.finished) ext_session_lock_v1_destroy(lock);
    return false;
}

}  // namespace

bool UnlockAnew(int answerMs, int triesMs, int retryMs) {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) return false;
    Answer a;
    static const wl_registry_listener registryListener = {
        .global = [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
            if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0)
                static_cast<Answer*>(data)->manager = static_cast<ext_session_lock_manager_v1*>(
                    wl_registry_bind(r, name, &ext_session_lock_manager_v1_interface, 1));
        },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &registryListener, &a);
    bool unlocked = false;
    if (wl_display_roundtrip(d) >= 0 && a.manager) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(triesMs);
        for (;;) {
            bool refused = false;
            unlocked = LockAndUnlock(d, a, answerMs, &refused);
            if (unlocked || !refused || std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
        }
    }
    if (a.manager) ext_session_lock_manager_v1_destroy(a.manager);
    wl_registry_destroy(registry);
    wl_display_flush(d);
    wl_display_disconnect(d);
    return unlocked;
}

}  // namespace plat::backend::wayland
