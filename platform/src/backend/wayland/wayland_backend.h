// wayland_backend.h - the real display on a Wayland compositor, for the
// saver: a surface over every output, each showing its part of the
// system's screen (the box of all outputs, as on X), and the seat's input
// in the system's terms.  Its parts are written in the files named beside
// each group of the class below.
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
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../../internal/backend.h"
#include "cover_surface.h"
#include "shm_buffer.h"
#include "wayland_keyboard.h"

struct ext_session_lock_v1;
struct zwlr_input_inhibitor_v1;

namespace plat::backend::wayland {

// How long the compositor has to answer a lock or configure the surfaces.
inline constexpr int kAnswerMs = 3000;

int MsSince(std::chrono::steady_clock::time_point start);
// The seat's devices let go (either may be null).
void ReleaseDevice(wl_pointer* pointer, wl_keyboard* keyboard);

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
    // The connection and the registry (wayland_backend.cpp).
    static void Global(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t name);
    // The outputs (wayland_outputs.cpp).
    void AddOutput(uint32_t name, uint32_t version);
    void DescribeOutput(Output& o);
    void RemoveOutput(uint32_t name);
    Rect PartOf(const Output& o) const;
    void ReleaseGlobals();
    // The seat and its devices (wayland_seat.cpp).
    static void SeatCapabilities(void*, wl_seat*, uint32_t caps);
    void PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy);
    void PointerMove(wl_fixed_t sx, wl_fixed_t sy);
    void PointerButton(uint32_t button, uint32_t state);
    void KeymapArrived(uint32_t format, int fd, uint32_t size);

    // Covering (wayland_cover.cpp).
    Role CoverRole(bool protectedSaver) const;
    void Lock();
    void Inhibit();
    void LockEnded();
    void SurfaceFor(Output& o, Role role);
    void EndCover();
    void WaitConfigured();
    void CoverNewOutputs();
    // Pictures (wayland_backend.cpp).
    void DrawAll();
    void LendScreenToCompositor();
    void GiveViewTo(CoverSurface& s);
    void EndLoan();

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

}  // namespace plat::backend::wayland
