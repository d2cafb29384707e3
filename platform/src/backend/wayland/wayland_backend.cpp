// wayland_backend.cpp - the real display on a Wayland compositor, for the
// saver: a surface over every output, each showing its part of the
// system's screen (the box of all outputs, as on X), and the seat's input
// in the system's terms.
//
// How the outputs are covered follows what the compositor offers and
// whether the saver is password protected:
//   protected, with ext-session-lock-v1: the session is locked, and the
//     compositor shows nothing but our lock surfaces until we unlock it.
//     We unlock only when the program hides its saver window (the right
//     password); a crash, a signal or the process's end leaves the session
//     locked, as the protocol promises, for the next saver to take over.
//   protected, with the wlroots layer shell: overlay surfaces holding the
//     keyboard, and the input inhibitor, which keeps every other client
//     (and, on sway, the compositor's bindings) from the input.
//   unprotected: overlay surfaces where the layer shell is offered (no
//     lock, so a crash never leaves the user locked out), else a full-screen
//     window on every output.
//   protected with neither: full-screen windows, and a line on stderr that
//     this compositor lets no client lock it.
// Configure mode's window is an ordinary toplevel of the screen's size.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/input-event-codes.h>
#include <memory>
#include <string>
#include <vector>

#include "../../internal/backend.h"
#include "../../kernel/saver_protection.h"
#include "../backends.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland_display.h"
#include "wayland_keyboard.h"
#include "wlr_protocols-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace plat::backend::wayland {
namespace {

// The newest versions whose events this file answers.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kOutputVersion = 3;
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kWmBaseVersion = 3;
constexpr uint32_t kXdgOutputVersion = 3;
// How long the compositor has to answer a lock or configure the surfaces.
constexpr int kAnswerMs = 3000;
// A lock refused is asked for again this often, for this long: the
// compositor may not yet have seen that the saver that held it is gone.
constexpr int kLockRetryMs = 100;
constexpr int kLockTriesMs = 1500;

int ButtonIndex(uint32_t button) {
    switch (button) {
    case BTN_LEFT: return 0;
    case BTN_RIGHT: return 1;
    case BTN_MIDDLE: return 2;
    default: return -1;
    }
}

// The seat's devices let go: by the request for it where the seat's
// version has one, else only on our side.
void ReleaseDevice(wl_pointer* pointer, wl_keyboard* keyboard) {
    const auto version = [](void* p) { return wl_proxy_get_version(static_cast<wl_proxy*>(p)); };
    if (pointer && version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
    else if (pointer) wl_pointer_destroy(pointer);
    if (keyboard && version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard);
    else if (keyboard) wl_keyboard_destroy(keyboard);
}

int MsSince(std::chrono::steady_clock::time_point start) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class WaylandDisplay final : public Backend {
public:
    ~WaylandDisplay() override;
    bool Open(const BackendOptions& options, std::string& error);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Present(const Surface& screen, const Damage& damage) override;
    bool PollInput(std::vector<InputEvent>& out, int timeoutMs) override;
    void WarpPointer(int x, int y) override;
    void ShowPointer(bool shown) override;
    void Cover(bool cover) override;

private:
    // The registry.
    static void Global(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t name);
    void AddOutput(uint32_t name, uint32_t version);
    void DescribeOutput(Output& o);
    void CoverNewOutputs();
    void RemoveOutput(uint32_t name);
    void ReleaseGlobals();
    // The seat and its devices.
    static void SeatCapabilities(void*, wl_seat*, uint32_t caps);
    void PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy);
    void PointerMove(wl_fixed_t sx, wl_fixed_t sy);
    void PointerButton(uint32_t button, uint32_t state);
    void KeymapArrived(uint32_t format, int fd, uint32_t size);

    // Covering.
    Role CoverRole(bool protectedSaver) const;
    void Lock();
    void LockEnded();
    void SurfaceFor(Output& o, Role role);
    void EndCover();
    void WaitConfigured();
    Rect PartOf(const Output& o) const;
    void DrawAll();
    void LendScreenToCompositor();
    void GiveViewTo(CoverSurface& s);
    void EndLoan();

    // The connection.
    bool Dispatch(int timeoutMs);
    bool Roundtrip();
    [[noreturn]] void Lost(const char* what);
    void AddPointerEvent(InputEvent::Kind kind, int button = 0);

    Globals g_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<CoverSurface>> surfaces_;
    ext_session_lock_v1* lock_ = nullptr;
    bool locked_ = false, lockFinished_ = false;
    zwlr_input_inhibitor_v1* inhibitor_ = nullptr;
    Keyboard keys_;

    int width_ = 0, height_ = 0;
    Rect box_;                       // the outputs' box in the compositor's layout, as at the start
    bool covering_ = false, coverMade_ = false;
    Role role_ = Role::Window;
    bool pointerShown_ = true;
    uint32_t pointerSerial_ = 0;     // the last enter's, for hiding the cursor
    CoverSurface* pointerOn_ = nullptr;
    int pointerX_ = -1, pointerY_ = -1;
    const Surface* lastScreen_ = nullptr;
    std::vector<InputEvent> pending_;
    // While covering, the screen's storage: shared memory the outputs'
    // surfaces show their parts of directly.
    std::unique_ptr<ShmBuffer> screenMemory_;
};

// --- Opening ----------------------------------------------------------------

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
    if (box_.empty()) {
        error = "the Wayland compositor has no output";
        return false;
    }
    // One screen pixel to a logical pixel (the compositor scales for the
    // output), or as many as asked for.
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
        static const wl_seat_listener listener = {.capabilities = SeatCapabilities, .name = [](void*, wl_seat*, const char*) {}};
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
    } else if (is == zxdg_output_manager_v1_interface.name) {
        g.outputManager = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, kXdgOutputVersion));
        for (auto& o : self->outputs_) self->DescribeOutput(*o);
    }
}

void WaylandDisplay::GlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandDisplay*>(data)->RemoveOutput(name);
}

// --- Outputs ----------------------------------------------------------------

void WaylandDisplay::AddOutput(uint32_t name, uint32_t version) {
    static const wl_output_listener listener = {
        .geometry = [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                       const char*, int32_t) {
            auto* o = static_cast<Output*>(data);
            o->geometryX = x;
            o->geometryY = y;
        },
        .mode = [](void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
            auto* o = static_cast<Output*>(data);
            if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
            o->modeW = w;
            o->modeH = h;
        },
        .done = [](void* data, wl_output*) {
            auto* o = static_cast<Output*>(data);
            o->done = true;
        },
        .scale = [](void* data, wl_output*, int32_t s) { static_cast<Output*>(data)->scale = std::max(s, 1); },
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    auto o = std::make_unique<Output>();
    o->name = name;
    o->output = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, kOutputVersion)));
    wl_output_add_listener(o->output, &listener, o.get());
    DescribeOutput(*o);
    outputs_.push_back(std::move(o));
}

void WaylandDisplay::DescribeOutput(Output& o) {
    if (!g_.outputManager || o.xdgOutput) return;
    static const zxdg_output_v1_listener listener = {
        .logical_position = [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
            auto* out = static_cast<Output*>(data);
            out->logical = {x, y, x + out->logical.width(), y + out->logical.height()};
            out->logicalKnown = true;
        },
        .logical_size = [](void* data, zxdg_output_v1*, int32_t w, int32_t h) {
            auto* out = static_cast<Output*>(data);
            out->logical = {out->logical.left, out->logical.top, out->logical.left + w, out->logical.top + h};
            out->logicalKnown = true;
        },
        .done = [](void*, zxdg_output_v1*) {},
        .name = [](void*, zxdg_output_v1*, const char*) {},
        .description = [](void*, zxdg_output_v1*, const char*) {},
    };
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(g_.outputManager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &listener, &o);
}

// An output that came while the screen is covered gets its surface (a
// lock surface, while locked) once it has said where it lies.
void WaylandDisplay::CoverNewOutputs() {
    if (!covering_) return;
    for (const auto& o : outputs_) {
        if (!o->done || (o->xdgOutput && !o->logicalKnown)) continue;
        const bool has = std::any_of(surfaces_.begin(), surfaces_.end(), [&](const auto& s) { return s->output() == o.get(); });
        if (!has) SurfaceFor(*o, role_);
    }
}

void WaylandDisplay::RemoveOutput(uint32_t name) {
    const auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
    if (it == outputs_.end()) return;
    Output* gone = it->get();
    std::erase_if(surfaces_, [&](const auto& s) { return s->output() == gone; });
    if (pointerOn_ && std::none_of(surfaces_.begin(), surfaces_.end(), [&](const auto& s) { return s.get() == pointerOn_; }))
        pointerOn_ = nullptr;
    if (gone->xdgOutput) zxdg_output_v1_destroy(gone->xdgOutput);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(gone->output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(gone->output);
    else
        wl_output_destroy(gone->output);
    outputs_.erase(it);
}

// Where an output's part lies on the system's screen: the outputs' box as
// it was at the start, mapped onto the screen.
Rect WaylandDisplay::PartOf(const Output& o) const {
    const Rect l = o.Layout();
    const auto mapX = [&](int x) { return int(int64_t(x - box_.left) * width_ / std::max(box_.width(), 1)); };
    const auto mapY = [&](int y) { return int(int64_t(y - box_.top) * height_ / std::max(box_.height(), 1)); };
    return {mapX(l.left), mapY(l.top), mapX(l.right), mapY(l.bottom)};
}

// --- Input ------------------------------------------------------------------

void WaylandDisplay::SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* self = static_cast<WaylandDisplay*>(data);
    const bool hasPointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !self->pointer_) {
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
            .modifiers = [](void* d, wl_keyboard*, uint32_t, uint32_t dep, uint32_t lat, uint32_t lock, uint32_t group) {
                static_cast<WaylandDisplay*>(d)->keys_.Modifiers(dep, lat, lock, group);
            },
            .repeat_info = [](void* d, wl_keyboard*, int32_t rate, int32_t delay) {
                static_cast<WaylandDisplay*>(d)->keys_.RepeatInfo(rate, delay);
            },
        };
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &listener, self);
    } else if (!hasKeyboard && self->keyboard_) {
        self->keys_.Leave(self->pending_);
        ReleaseDevice(nullptr, self->keyboard_);
        self->keyboard_ = nullptr;
    }
}

void WaylandDisplay::KeymapArrived(uint32_t format, int fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            const char* text = static_cast<const char*>(map);
            if (!keys_.UseKeymap(std::string(text, strnlen(text, size))))
                std::fprintf(stderr, "tessaly: xkbcommon can't read the compositor's keymap\n");
            munmap(map, size);
        }
    }
    close(fd);
}

void WaylandDisplay::PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    pointerSerial_ = serial;
    pointerOn_ = nullptr;
    for (const auto& s : surfaces_)
        if (s->surface() == surface) pointerOn_ = s.get();
    if (!pointerShown_) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    PointerMove(sx, sy);
}

void WaylandDisplay::PointerMove(wl_fixed_t sx, wl_fixed_t sy) {
    if (!pointerOn_) return;
    int x = 0, y = 0;
    pointerOn_->ToScreen(wl_fixed_to_double(sx), wl_fixed_to_double(sy), &x, &y);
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
    AddPointerEvent(state == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp,
                    index);
}

void WaylandDisplay::AddPointerEvent(InputEvent::Kind kind, int button) {
    InputEvent e;
    e.kind = kind;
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
    if (!shown && pointer_ && pointerOn_) wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

bool WaylandDisplay::PollInput(std::vector<InputEvent>& out, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (!Dispatch(0)) Lost("the connection to the Wayland compositor was lost");
        if (lockFinished_) LockEnded();
        CoverNewOutputs();
        keys_.Repeat(pending_);
        if (!pending_.empty() || timeoutMs == 0) break;
        int wait = timeoutMs < 0 ? -1 : std::max(timeoutMs - MsSince(start), 0);
        if (timeoutMs > 0 && wait == 0) break;
        const int repeat = keys_.MsToRepeat();
        if (repeat >= 0 && (wait < 0 || repeat < wait)) wait = repeat;
        if (!Dispatch(wait)) Lost("the connection to the Wayland compositor was lost");
    }
    const bool any = !pending_.empty();
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return any;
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
    // The fills the screen still owes are written where the compositor reads.
    if (screenMemory_) screen.Settle();
    const std::vector<Rect> boxes = damage.AllBoxes();
    for (const auto& s : surfaces_) {
        s->Damage(boxes);
        s->Draw(&screen);
    }
    wl_display_flush(g_.display);
}

// Draws every surface that may; before the first picture (a lock's
// surfaces want one before the compositor answers), black.
void WaylandDisplay::DrawAll() {
    for (const auto& s : surfaces_) s->Draw(lastScreen_);
}

// --- Covering ---------------------------------------------------------------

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
        inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(g_.inhibitManager);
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
        // picture, so the surfaces are drawn as they are configured.
        while (!locked_ && !lockFinished_ && MsSince(start) < kAnswerMs) {
            DrawAll();
            if (!Dispatch(kLockRetryMs)) Lost("the connection to the Wayland compositor was lost");
        }
        if (locked_ && !lockFinished_) return;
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
    if (lock_ && locked_) {
        ext_session_lock_v1_unlock_and_destroy(lock_);
        lock_ = nullptr;
        locked_ = false;
    }
    surfaces_.clear();
    EndLoan();
    pointerOn_ = nullptr;
    if (inhibitor_) {
        zwlr_input_inhibitor_v1_destroy(inhibitor_);
        inhibitor_ = nullptr;
    }
    // The compositor has seen it before the process goes on to end.
    wl_display_roundtrip(g_.display);
}

// --- The connection -----------------------------------------------------------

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

}  // namespace
}  // namespace plat::backend::wayland

namespace plat::backend {

std::unique_ptr<Backend> MakeWaylandBackend(const BackendOptions& options, std::string& error) {
    auto display = std::make_unique<backend::wayland::WaylandDisplay>();
    if (!display->Open(options, error)) return nullptr;
    return display;
}

}  // namespace plat::backend
