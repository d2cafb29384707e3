// wayland_backend.cpp - the Wayland display's connection and globals, and
// the pictures it sends.  What covers the outputs, and how: wayland_backend.h.
#include "wayland_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "../backends.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr_protocols-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace plat::backend::wayland {
namespace {

// The newest versions whose events this file answers.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kWmBaseVersion = 3;
constexpr uint32_t kXdgOutputVersion = 3;

}  // namespace

bool WaylandDisplay::Open(const BackendOptions& options, std::string& error) {
    g_.display = wl_display_connect(nullptr);
    if (!g_.display) {
        error = std::string("can't connect to the Wayland compositor: ") + std::strerror(errno);
        return false;
    }
    static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
    registry_ = wl_display_get_registry(g_.display);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals, then what the outputs say of themselves, then xdg-output's word.
    for (int i = 0; i < 3; ++i)
        if (!Roundtrip()) {
            error = "the Wayland compositor closed the connection";
            return false;
        }
    if (!g_.compositor || !g_.shm) {
        error = "the Wayland compositor offers no wl_compositor or wl_shm";
        return false;
    }
    for (const auto& o : outputs_) box_ = box_.unite(o->Layout());
    // No output on at all (a laptop's lid closed, its screen switched off):
    // the saver still covers, so that the session is locked when one comes
    // on; the screen is then of its own size, from the layout's corner.
    if (box_.empty()) box_ = {0, 0, std::max(options.width, 1), std::max(options.height, 1)};
    // One screen pixel to a logical pixel, or as many as asked for; each
    // output's surface draws its part onto the output's device pixels.
    const int scale = options.scale > 0 ? options.scale : 1;
    width_ = options.width;
    height_ = options.height;
    if (options.desktopSized && !options.sizeGiven) {
        width_ = std::max(box_.width() / scale, 1);
        height_ = std::max(box_.height() / scale, 1);
    }
    return true;
}

WaylandDisplay::~WaylandDisplay() {
    if (!g_.display) return;
    if (lock_ && locked_) {
        // The session stays locked: the lock object is forgotten here, never
        // destroyed or unlocked on the wire.  The compositor shows its own
        // blank in place of our surfaces until a saver unlocks it.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
        lock_ = nullptr;
    }
    surfaces_.clear();
    EndLoan();
    if (inhibitor_) zwlr_input_inhibitor_v1_destroy(inhibitor_);
    if (lock_) ext_session_lock_v1_destroy(lock_);
    ReleaseGlobals();
    wl_display_flush(g_.display);
    wl_display_disconnect(g_.display);
}

// Every proxy the display holds goes before the connection does.
void WaylandDisplay::ReleaseGlobals() {
    while (!outputs_.empty()) RemoveOutput(outputs_.back()->name);
    const auto forget = [](void* proxy) {
        if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
    };
    ReleaseDevice(pointer_, keyboard_);
    pointer_ = nullptr;
    keyboard_ = nullptr;
    if (seat_ && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat_)) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat_);
    else
        forget(seat_);
    if (g_.lockManager) ext_session_lock_manager_v1_destroy(g_.lockManager);
    if (g_.layerShell && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(g_.layerShell)) >=
                             ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(g_.layerShell);
    else
        forget(g_.layerShell);
    forget(g_.inhibitManager);   // its interface has no destroy request
    if (g_.wmBase) xdg_wm_base_destroy(g_.wmBase);
    if (g_.viewporter) wp_viewporter_destroy(g_.viewporter);
    if (g_.fractionalScale) wp_fractional_scale_manager_v1_destroy(g_.fractionalScale);
    if (g_.outputManager) zxdg_output_manager_v1_destroy(g_.outputManager);
    forget(g_.compositor);
    forget(g_.shm);
    forget(registry_);
    g_ = Globals{g_.display};
}

void WaylandDisplay::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    auto* self = static_cast<WaylandDisplay*>(data);
    Globals& g = self->g_;
    const auto bind = [&](const wl_interface* iface, uint32_t newest) {
        return wl_registry_bind(registry, name, iface, std::min(version, newest));
    };
    const std::string_view is = interface;
    if (is == wl_compositor_interface.name) {
        g.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (is == wl_shm_interface.name) {
        g.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, kShmVersion));
    } else if (is == wl_output_interface.name) {
        self->AddOutput(name, version);
    } else if (is == wl_seat_interface.name && !self->seat_) {
        static const wl_seat_listener listener = {.capabilities = SeatCapabilities,
                                                  .name = [](void*, wl_seat*, const char*) {}};
        self->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
        wl_seat_add_listener(self->seat_, &listener, self);
    } else if (is == ext_session_lock_manager_v1_interface.name) {
        g.lockManager = static_cast<ext_session_lock_manager_v1*>(bind(&ext_session_lock_manager_v1_interface, 1));
    } else if (is == zwlr_layer_shell_v1_interface.name) {
        g.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, kLayerShellVersion));
    } else if (is == zwlr_input_inhibit_manager_v1_interface.name) {
        g.inhibitManager =
            static_cast<zwlr_input_inhibit_manager_v1*>(bind(&zwlr_input_inhibit_manager_v1_interface, 1));
    } else if (is == xdg_wm_base_interface.name) {
        static const xdg_wm_base_listener listener = {.ping = [](void*, xdg_wm_base* b, uint32_t serial) {
            xdg_wm_base_pong(b, serial);
        }};
        g.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, kWmBaseVersion));
        xdg_wm_base_add_listener(g.wmBase, &listener, self);
    } else if (is == wp_viewporter_interface.name) {
        g.viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (is == wp_fractional_scale_manager_v1_interface.name) {
        g.fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (is == zxdg_output_manager_v1_interface.name) {
        g.outputManager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, kXdgOutputVersion));
        for (auto& o : self->outputs_) self->DescribeOutput(*o);
    }
}

void WaylandDisplay::GlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandDisplay*>(data)->RemoveOutput(name);
}

// --- Pictures ---------------------------------------------------------------

void WaylandDisplay::Present(const Surface& screen, const Damage& damage) {
    lastScreen_ = &screen;
    if (surfaces_.empty()) {
        if (coverMade_ || covering_ || !g_.wmBase) return;
        // Configure mode: an ordinary window, made when there is something to show.
        role_ = Role::Window;
        surfaces_.push_back(std::make_unique<CoverSurface>(g_, Role::Window, nullptr, nullptr, width_, height_));
        surfaces_.back()->onClose = [this] {
            InputEvent e;
            e.kind = InputEvent::Kind::Close;
            pending_.push_back(e);
        };
        surfaces_.back()->ShowPart({0, 0, width_, height_});
        surfaces_.back()->onReady = [this] { DrawAll(); };
        WaitConfigured();
    }
    if (screenMemory_ && !ScreenLent()) {
        // The platform gave the screen storage of its own: copies from now on.
        for (const auto& s : surfaces_) s->UseView(nullptr);
        EndLoan();
    }
    // The fills the screen still owes are written where the compositor
    // reads, for a surface that shows the screen's memory; one that copies
    // paints them into its own buffer, and the screen writes them when its
    // pixels are next wanted.
    const bool viewed = std::any_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return s->ShowsView(); });
    if (screenMemory_ && viewed) screen.Settle();
    for (const auto& s : surfaces_) {
        s->Fills(damage.fills);
        s->Damage(damage.boxes);
        s->Draw(&screen);
    }
    wl_display_flush(g_.display);
}

// Draws every surface that may; before the first picture (a lock's
// surfaces want one before the compositor answers), black.
void WaylandDisplay::DrawAll() {
    for (const auto& s : surfaces_) s->Draw(lastScreen_);
}

// The screen's storage becomes shared memory that each output's surface
// shows its part of: a frame is then only the damage told, with no copy.
// Without it (no memory, no screen yet) the surfaces copy into buffers of
// their own.
void WaylandDisplay::LendScreenToCompositor() {
    if (screenMemory_) return;
    screenMemory_ = ShmBuffer::Make(g_.shm, width_, height_, true);
    if (screenMemory_ && !LendScreen(screenMemory_->pixels(), width_, height_)) screenMemory_.reset();
}

// A surface whose part lies on the screen shows it from the lent memory.
void WaylandDisplay::GiveViewTo(CoverSurface& s) {
    if (!screenMemory_ || !ScreenLent()) return;
    if (wl_buffer* view = screenMemory_->MakeView(s.part())) s.UseView(view);
}

// Before the shared memory goes the screen has storage of its own again
// (the program may still draw until it ends); the surfaces, which hold
// views of it, are gone or copy.
void WaylandDisplay::EndLoan() {
    if (!screenMemory_) return;
    TakeScreenBack();
    screenMemory_.reset();
}

// Reads and handles what the compositor sent, waiting at most timeoutMs
// (-1: until something comes) when nothing has; false when the connection
// is gone.
bool WaylandDisplay::Dispatch(int timeoutMs) {
    wl_display* d = g_.display;
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) return false;
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(d);
        return false;
    }
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    const int got = poll(&p, 1, timeoutMs);
    if (got > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(d) < 0) return false;
    } else {
        wl_display_cancel_read(d);
        if (got < 0 && errno != EINTR) return false;
    }
    return wl_display_dispatch_pending(d) >= 0;
}

bool WaylandDisplay::Roundtrip() { return wl_display_roundtrip(g_.display) >= 0; }

void WaylandDisplay::Lost(const char* what) {
    std::fprintf(stderr, "tessaly: %s\n", what);
    DisplayLost();
    _exit(kStatusNoDisplay);
}

int MsSince(std::chrono::steady_clock::time_point start) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace plat::backend::wayland

namespace plat::backend {

std::unique_ptr<Backend> MakeWaylandBackend(const BackendOptions& options, std::string& error) {
    auto display = std::make_unique<backend::wayland::WaylandDisplay>();
    if (!display->Open(options, error)) return nullptr;
    return display;
}

}  // namespace plat::backend
