// cover_surface.h - what the pieces of the Wayland display share: the
// compositor's globals, its outputs, and the surfaces that cover them.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../../internal/rect.h"
#include "../../internal/surface.h"
#include "shm_buffer.h"

struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_input_inhibit_manager_v1;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace plat::backend::wayland {

// The compositor's globals the display uses; null where it offers none.
struct Globals {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    ext_session_lock_manager_v1* lockManager = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_input_inhibit_manager_v1* inhibitManager = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
};

// One of the compositor's outputs, and where it lies in its layout.
struct Output {
    uint32_t name = 0;   // the registry's name for it
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    int geometryX = 0, geometryY = 0;   // wl_output's own word on its place
    int modeW = 0, modeH = 0;
    int scale = 1;                      // its device pixels per logical pixel, as a whole number
    Rect logical;                       // xdg-output's, once it has spoken
    bool logicalKnown = false;
    bool done = false;                  // its first description is whole
    // In the compositor's layout, in logical pixels.
    Rect Layout() const;
};

// How a surface covers its output.
enum class Role {
    Lock,         // a session-lock surface: the compositor keeps it over everything until unlocked
    Overlay,      // a layer-shell surface on the overlay layer, holding the keyboard
    Fullscreen,   // an xdg toplevel, full screen on its output
    Window,       // an xdg toplevel of the screen's size (configure mode)
};

// The output scale that is one device pixel to a logical pixel, in the
// fractional-scale protocol's terms (scale x 120).
inline constexpr int kScaleOne = 120;

// One surface over one output (or the ordinary window), showing its part
// of the system's screen.  It draws when the compositor is ready for a
// frame (no more than two frames wait for their callbacks); damage that
// comes meanwhile waits for that moment.
//
// Its buffer is of its output's device pixels, so that the compositor
// maps it 1:1 onto the output: on a scaled output (2, or 1.5 where the
// compositor tells fractional scales) each pixel of the screen is copied
// onto the device pixels it covers, sharp, rather than stretched by the
// compositor's filter.
class CoverSurface {
public:
    CoverSurface(const Globals& globals, Role role, Output* output, ext_session_lock_v1* lock, int windowW,
                 int windowH);
    ~CoverSurface();
    CoverSurface(const CoverSurface&) = delete;
    CoverSurface& operator=(const CoverSurface&) = delete;

    Role role() const { return role_; }
    Output* output() const { return output_; }
    wl_surface* surface() const { return surface_; }
    bool configured() const { return configured_; }
    // The compositor closed it (a layer surface's output went away, a
    // window's close button).
    bool closed() const { return closed_; }

    // The part of the system's screen it shows, in screen pixels (it may
    // reach past the screen, where it shows black).
    void ShowPart(const Rect& part);
    const Rect& part() const { return part_; }
    // Areas of the screen that changed; drawn by the next Draw that may.
    void Damage(const std::vector<Rect>& boxes);
    void DamageAll();
    // Areas of the screen filled with one colour, in the order drawn: a
    // surface that copies into a buffer of its own paints them there as
    // fills (each pixel written, none read), one that shows the lent screen
    // takes them as damage.
    void Fills(const std::vector<Fill>& fills);
    // The surface shows the lent screen's memory (it copies nothing).
    bool ShowsView() const;
    // Sends what changed, if the compositor is ready for it; with no screen
    // yet, a first picture in black.
    void Draw(const Surface* screen);
    // Shows the part straight out of the screen's own memory, where the
    // screen is lent to the compositor: nothing is copied, the compositor is
    // only told what changed.  view: a buffer over the part (the part's
    // size), owned from then on; used whenever the part fills the surface
    // as it is or through the viewport.
    void UseView(wl_buffer* view);
    // A point of the surface (its own logical pixels) on the screen.
    void ToScreen(double sx, double sy, int* x, int* y) const;
    // Follows its output's whole-number scale, where the compositor tells
    // no fractional one: a new scale makes new buffers.
    void FollowOutputScale();
    // Its device pixels per logical pixel, x 120.
    int scale120() const { return scale120_; }

    // Told when the surface may draw again (a frame callback, the first
    // configure).
    std::function<void()> onReady;
    std::function<void()> onClose;

private:
    static void LockConfigure(void*, ext_session_lock_surface_v1*, uint32_t serial, uint32_t w, uint32_t h);
    static void LayerConfigure(void*, zwlr_layer_surface_v1*, uint32_t serial, uint32_t w, uint32_t h);
    static void LayerClosed(void*, zwlr_layer_surface_v1*);
    static void XdgConfigure(void*, xdg_surface*, uint32_t serial);
    static void ToplevelConfigure(void*, xdg_toplevel*, int32_t w, int32_t h, wl_array*);
    static void ToplevelClose(void*, xdg_toplevel*);
    static void FrameDone(void*, wl_callback*, uint32_t);
    static void PreferredScale(void*, wp_fractional_scale_v1*, uint32_t scale);
    void Configured(int w, int h);
    void SetScale(int scale120);
    void Fit();
    void MapPixels();
    void Ready();
    ShmBuffer* Buffer();
    void DrawView();
    void Commit();
    void CopyInto(const Surface& screen, ShmBuffer& buffer, const Rect& area) const;
    void WidenRow(const uint32_t* in, uint32_t* out, int left, int right) const;
    Rect InPart(const Rect& onScreen) const;
    Rect Covering(const Rect& area) const;
    void PaintFills(ShmBuffer& buffer, std::vector<Rect>& told);
    void Tell(const std::vector<Rect>& told);
    Rect InBuffer(const Rect& area, const ShmBuffer& buffer) const;

    const Globals& globals_;
    Role role_;
    Output* output_;
    wl_surface* surface_ = nullptr;
    ext_session_lock_surface_v1* lockSurface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    // The frame callbacks awaited.  A frame may go while the one before it
    // still waits for its callback: a compositor that calls back a whole
    // frame after a commit would otherwise show every other frame of a
    // program that draws as often as it refreshes.
    static constexpr size_t kFramesAhead = 2;
    std::vector<wl_callback*> frames_;
    int windowW_, windowH_;              // the window's size (Window), the fallback for an unsized configure
    int width_ = 0, height_ = 0;         // the surface's size, in logical pixels
    int pendingW_ = 0, pendingH_ = 0;    // a toplevel's size, until its surface's configure
    int scale120_ = kScaleOne;           // device pixels per logical pixel, x 120
    bool fractionalSaid_ = false;        // the compositor told a fractional scale: it, not the output's, holds
    int bufferW_ = 0, bufferH_ = 0;      // the buffers' size: the surface's in device pixels
    int bufferScale_ = 1;                // wl_surface's buffer scale (without viewporter)
    // For a buffer that is not of the part's size: the screen column each
    // buffer column shows, and the screen row each buffer row shows.
    std::vector<int> columns_, rows_;
    int wholeScale_ = 0;                 // the buffer is the part times this in both directions (0: not so)
    bool configured_ = false;
    bool closed_ = false;
    Rect part_;
    bool dirty_ = false;                 // something changed since the last commit
    bool committed_ = false;             // a picture was sent
    std::unique_ptr<ShmBuffer> buffer_;
    std::vector<Fill> fills_;            // to paint into the buffer at the next Draw, part-relative
    wl_buffer* view_ = nullptr;          // over the lent screen's memory
    std::vector<Rect> viewDamage_;       // changed since the last commit of the view, part-relative
};

}  // namespace plat::backend::wayland
