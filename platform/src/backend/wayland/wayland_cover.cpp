// wayland_cover.cpp - covering the outputs (the session locked, overlay
// surfaces or full-screen windows; see wayland_backend.h), and uncovering
// them.
#include "wayland_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "../../kernel/saver_protection.h"
#include "lock_anew.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "wlr_protocols-client-protocol.h"

namespace plat::backend::wayland {
namespace {

// A lock refused is asked for again this often, for this long: the
// compositor may not yet have seen that the saver that held it is gone.
constexpr int kLockRetryMs = 100;
constexpr int kLockTriesMs = 1500;

}  // namespace

Role WaylandDisplay::CoverRole(bool protectedSaver) const {
    if (protectedSaver && g_.lockManager) return Role::Lock;
    if (g_.layerShell) return Role::Overlay;
    return Role::Fullscreen;
}

void WaylandDisplay::Cover(bool cover) {
    if (cover == covering_) return;
    if (!cover) {
        EndCover();
        return;
    }
    const bool protectedSaver = kernel::SaverProtected();
    if (!surfaces_.empty()) surfaces_.clear();   // configure mode's window gives way
    covering_ = true;
    LendScreenToCompositor();
    coverMade_ = true;
    role_ = CoverRole(protectedSaver);
    if (role_ == Role::Lock) {
        Lock();
    } else if (protectedSaver && role_ == Role::Overlay && g_.inhibitManager) {
        Inhibit();
    } else if (protectedSaver && role_ == Role::Overlay) {
        std::fprintf(stderr, "tessaly: this compositor offers neither a session lock nor an input inhibitor: "
                             "its own key bindings still reach the desktop while the saver shows\n");
    } else if (protectedSaver) {
        std::fprintf(stderr, "tessaly: this compositor lets no client lock the session: "
                             "the password only hides the picture\n");
    }
    if (role_ != Role::Lock)
        for (const auto& o : outputs_) SurfaceFor(*o, role_);
    WaitConfigured();
    DrawAll();
    wl_display_flush(g_.display);
}

// Keeps every other client from the input.  The compositor grants one
// inhibitor at a time and ends the connection of a client that asks for a
// second: another locker holds it, and the run ends as for a lock refused.
void WaylandDisplay::Inhibit() {
    inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(g_.inhibitManager);
    if (wl_display_roundtrip(g_.display) >= 0) return;
    std::fprintf(stderr, "tessaly: the compositor refused the input inhibitor (another screen locker holds it)\n");
    DisplayLost();
    _exit(kStatusNoDisplay);
}

// Locks the session, with a lock surface on every output.  A lock the
// compositor refuses (another client holds one) ends the run.
void WaylandDisplay::Lock() {
    static const ext_session_lock_v1_listener listener = {
        .locked = [](void* d, ext_session_lock_v1*) { static_cast<WaylandDisplay*>(d)->locked_ = true; },
        .finished = [](void* d, ext_session_lock_v1*) { static_cast<WaylandDisplay*>(d)->lockFinished_ = true; },
    };
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        locked_ = lockFinished_ = false;
        lock_ = ext_session_lock_manager_v1_lock(g_.lockManager);
        ext_session_lock_v1_add_listener(lock_, &listener, this);
        for (const auto& o : outputs_) SurfaceFor(*o, Role::Lock);
        // The compositor answers once every output's surface has its first
        // picture, so the surfaces are drawn as they are configured.  Its
        // answer is waited for however long it takes (a compositor stopped
        // for a while): a lock given up on before it is answered would be
        // granted all the same, and destroying it then is an error that
        // leaves the session locked with no locker.
        while (!locked_ && !lockFinished_) {
            DrawAll();
            if (!Dispatch(kLockRetryMs)) Lost("the connection to the Wayland compositor was lost");
        }
        if (locked_ && !lockFinished_) return;
        // Refused (finished before locked: another locker holds the session),
        // or, rarely, granted and ended at once.
        lockFinished_ = false;
        surfaces_.clear();
        if (!locked_) ext_session_lock_v1_destroy(lock_);
        else ext_session_lock_v1_unlock_and_destroy(lock_);
        lock_ = nullptr;
        if (MsSince(start) >= kLockTriesMs) break;
        Dispatch(kLockRetryMs);
    }
    std::fprintf(stderr, "tessaly: the compositor refused to lock the session (another screen locker holds it)\n");
    wl_display_roundtrip(g_.display);
    DisplayLost();
    _exit(kStatusNoDisplay);
}

// The compositor ended a lock it had granted (its policy: another way to
// unlock, say).  The protocol asks for the unlock; the saver goes on
// covering as an unlocked one would.
void WaylandDisplay::LockEnded() {
    lockFinished_ = false;
    if (!lock_) return;
    std::fprintf(stderr, "tessaly: the compositor ended the session lock\n");
    surfaces_.clear();
    pointerOn_ = nullptr;
    ext_session_lock_v1_unlock_and_destroy(lock_);
    lock_ = nullptr;
    locked_ = false;
    role_ = CoverRole(false);
    for (const auto& o : outputs_) SurfaceFor(*o, role_);
    DrawAll();
}

void WaylandDisplay::SurfaceFor(Output& o, Role role) {
    if (role == Role::Lock && !lock_) return;
    auto s = std::make_unique<CoverSurface>(g_, role, &o, lock_, width_, height_);
    s->ShowPart(PartOf(o));
    GiveViewTo(*s);
    s->onReady = [this] { DrawAll(); };
    surfaces_.push_back(std::move(s));
}

// Waits (a while at most) for the compositor to configure every surface.
void WaylandDisplay::WaitConfigured() {
    const auto start = std::chrono::steady_clock::now();
    const auto allConfigured = [&] {
        return std::all_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return s->configured(); });
    };
    while (!allConfigured() && MsSince(start) < kAnswerMs)
        if (!Dispatch(kAnswerMs - MsSince(start))) Lost("the connection to the Wayland compositor was lost");
}

// The program hid its saver window: the session is unlocked (that is, the
// right password was given, or none was asked), and the screen uncovered.
void WaylandDisplay::EndCover() {
    covering_ = false;
    const bool unlocking = lock_ && locked_;
    if (unlocking) {
        ext_session_lock_v1_unlock_and_destroy(lock_);
        lock_ = nullptr;
        locked_ = false;
    }
    surfaces_.clear();
    pointerOn_ = nullptr;
    if (inhibitor_) {
        zwlr_input_inhibitor_v1_destroy(inhibitor_);
        inhibitor_ = nullptr;
    }
    // Uncovered first; the screen's picture is copied back out of the
    // shared memory (a large screen's takes a while) after.
    wl_display_flush(g_.display);
    EndLoan();
    // The compositor has seen it before the process goes on to end: the
    // answer to a roundtrip comes only once every request before it was
    // taken.  Without that answer (the connection ended first, by an error
    // the compositor found in an earlier request, say) the unlock may never
    // have been taken, and the session would stay locked with no locker.
    if (wl_display_roundtrip(g_.display) >= 0 || !unlocking) return;
    std::fprintf(stderr, "tessaly: the connection to the Wayland compositor ended before it took the unlock "
                         "(error %d); unlocking again\n",
                 wl_display_get_error(g_.display));
    if (!UnlockAnew(kAnswerMs, kLockTriesMs, kLockRetryMs)) Lost("the session could not be unlocked");
}

// An output that came while the screen is covered gets its surface (a
// lock surface, while locked) once it has said where it lies.
void WaylandDisplay::CoverNewOutputs() {
    if (!covering_) return;
    for (const auto& o : outputs_) {
        if (!o->done || (o->xdgOutput && !o->logicalKnown)) continue;
        const auto isOurs = [&](const auto& s) { return s->output() == o.get(); };
        if (std::none_of(surfaces_.begin(), surfaces_.end(), isOurs)) SurfaceFor(*o, role_);
    }
}

}  // namespace plat::backend::wayland
