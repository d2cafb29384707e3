// cover_surface.cpp - a surface over one output, in one of its roles, and
// how the screen's part of it reaches the compositor.
//
// A buffer is of the surface's size in its output's device pixels (the
// logical size times the output's scale), which the compositor shows 1:1
// on the output: through a viewport whose destination is the logical size,
// or, without viewporter, at an integer buffer scale.  Where the output's
// part of the screen is just that size (one screen pixel to a device
// pixel: the usual case on an unscaled output) the surface shows the lent
// screen's own memory and nothing is copied; else each buffer pixel is
// copied from the screen pixel it lies on, nearest, so that scaled pixels
// stay sharp.  The one buffer keeps what it still lacks (what changed
// since it was last written), so that a frame copies only that, and tells
// the compositor of just that as the frame's damage.
#include <algorithm>
#include <cstring>

#include "ext-session-lock-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "cover_surface.h"
#include "wlr_protocols-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace plat::backend::wayland {
namespace {

// Past this many rectangles of damage in a frame the compositor is told of
// one round them all.
constexpr size_t kMaxDamage = 64;
constexpr const char* kNamespace = "tessaly";   // the layer surfaces' name, for the compositor's rules
constexpr const char* kAppId = "tessaly";
constexpr const char* kTitle = "Tessaly";
constexpr uint32_t kAllEdges = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                               ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;


}  // namespace

CoverSurface::CoverSurface(const Globals& globals, Role role, Output* output, ext_session_lock_v1* lock,
                           int windowW, int windowH)
    : globals_(globals), role_(role), output_(output), windowW_(windowW), windowH_(windowH) {
    surface_ = wl_compositor_create_surface(globals.compositor);
    // An output's surface takes its output's scale, and a fractional one
    // where the compositor tells it (which needs the viewport to show it).
    if (role != Role::Window && output) {
        scale120_ = std::max(output->scale, 1) * kScaleOne;
        if (globals.fractionalScale && globals.viewporter) {
            static const wp_fractional_scale_v1_listener listener = {.preferred_scale = PreferredScale};
            fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(globals.fractionalScale, surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &listener, this);
        }
    }
    switch (role) {
    case Role::Lock: {
        static const ext_session_lock_surface_v1_listener listener = {.configure = LockConfigure};
        lockSurface_ = ext_session_lock_v1_get_lock_surface(lock, surface_, output->output);
        ext_session_lock_surface_v1_add_listener(lockSurface_, &listener, this);
        return;   // no commit before the first configure
    }
    case Role::Overlay: {
        static const zwlr_layer_surface_v1_listener listener = {.configure = LayerConfigure, .closed = LayerClosed};
        layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(globals.layerShell, surface_, output->output,
                                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
        zwlr_layer_surface_v1_add_listener(layerSurface_, &listener, this);
        zwlr_layer_surface_v1_set_anchor(layerSurface_, kAllEdges);
        zwlr_layer_surface_v1_set_size(layerSurface_, 0, 0);
        // Over panels and their zones too; and every key is ours.
        zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        wl_surface_commit(surface_);
        return;
    }
    case Role::Fullscreen:
    case Role::Window: {
        static const xdg_surface_listener surfaceListener = {.configure = XdgConfigure};
        static const xdg_toplevel_listener toplevelListener = {
            .configure = ToplevelConfigure,
            .close = ToplevelClose,
            .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
            .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
        };
        xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.wmBase, surface_);
        xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_, kTitle);
        xdg_toplevel_set_app_id(toplevel_, kAppId);
        if (role == Role::Fullscreen) {
            xdg_toplevel_set_fullscreen(toplevel_, output ? output->output : nullptr);
        } else {
            xdg_toplevel_set_min_size(toplevel_, windowW, windowH);
            xdg_toplevel_set_max_size(toplevel_, windowW, windowH);
        }
        wl_surface_commit(surface_);
        return;
    }
    }
}

CoverSurface::~CoverSurface() {
    for (wl_callback* frame : frames_) wl_callback_destroy(frame);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
    if (view_) wl_buffer_destroy(view_);
    if (lockSurface_) ext_session_lock_surface_v1_destroy(lockSurface_);
    if (layerSurface_) zwlr_layer_surface_v1_destroy(layerSurface_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
    buffer_.reset();
    if (surface_) wl_surface_destroy(surface_);
}

void CoverSurface::LockConfigure(void* data, ext_session_lock_surface_v1* s, uint32_t serial, uint32_t w,
                                 uint32_t h) {
    ext_session_lock_surface_v1_ack_configure(s, serial);
    static_cast<CoverSurface*>(data)->Configured(int(w), int(h));
}

void CoverSurface::LayerConfigure(void* data, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t w, uint32_t h) {
    zwlr_layer_surface_v1_ack_configure(s, serial);
    static_cast<CoverSurface*>(data)->Configured(int(w), int(h));
}

void CoverSurface::LayerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* self = static_cast<CoverSurface*>(data);
    self->closed_ = true;
    if (self->onClose) self->onClose();
}

void CoverSurface::ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
    auto* self = static_cast<CoverSurface*>(data);
    self->pendingW_ = w;
    self->pendingH_ = h;
}

void CoverSurface::XdgConfigure(void* data, xdg_surface* s, uint32_t serial) {
    xdg_surface_ack_configure(s, serial);
    auto* self = static_cast<CoverSurface*>(data);
    int w = self->pendingW_, h = self->pendingH_;
    // A size of 0 leaves it to us: the output's, or the window's own.
    if (w <= 0 || h <= 0) {
        const Rect out = self->output_ ? self->output_->Layout() : Rect{};
        const bool full = self->role_ == Role::Fullscreen && !out.empty();
        w = full ? out.width() : self->windowW_;
        h = full ? out.height() : self->windowH_;
    }
    self->Configured(w, h);
}

void CoverSurface::ToplevelClose(void* data, xdg_toplevel*) {
    auto* self = static_cast<CoverSurface*>(data);
    if (self->onClose) self->onClose();
}

void CoverSurface::FrameDone(void* data, wl_callback* cb, uint32_t) {
    auto* self = static_cast<CoverSurface*>(data);
    std::erase(self->frames_, cb);
    wl_callback_destroy(cb);
    self->Ready();
}

void CoverSurface::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* self = static_cast<CoverSurface*>(data);
    self->fractionalSaid_ = true;
    self->SetScale(int(std::min<uint32_t>(scale, 64 * kScaleOne)));
}

void CoverSurface::FollowOutputScale() {
    if (fractionalSaid_ || !output_ || role_ == Role::Window) return;
    SetScale(std::max(output_->scale, 1) * kScaleOne);
}

// A new scale (the output's changed while covering) makes buffers of the
// new size, drawn whole.
void CoverSurface::SetScale(int scale120) {
    if (scale120 <= 0 || scale120 == scale120_) return;
    scale120_ = scale120;
    if (!configured_) return;
    Fit();
    Ready();
}

void CoverSurface::Configured(int w, int h) {
    if (w <= 0 || h <= 0) return;
    const bool resized = w != width_ || h != height_;
    width_ = w;
    height_ = h;
    const bool first = !configured_;
    configured_ = true;
    if (resized || first) {
        ShowPart(part_);   // the buffers and the viewport follow the new size
    }
    // Every configure is answered by a commit: the next Draw sends one.
    if (first || resized) Ready();
}

void CoverSurface::Ready() {
    if (onReady) onReady();
}

// Before the first configure there is no buffer yet; after it Fit makes
// the buffer anew for the part.
void CoverSurface::ShowPart(const Rect& part) {
    part_ = part;
    if (configured_) Fit();
}

// The buffers' size for the surface's size and scale, and how the
// compositor is told to show them on it: a viewport's destination of the
// logical size, or a buffer scale.  A logical size times a fractional
// scale is rounded half away from zero, as the fractional-scale protocol
// asks.  Without either (a fractional scale with no viewporter cannot
// come) the buffer is of the logical size and the compositor stretches.
void CoverSurface::Fit() {
    buffer_.reset();
    int w = width_, h = height_, bufferScale = 1;
    if (scale120_ != kScaleOne && globals_.viewporter) {
        w = int((int64_t(width_) * scale120_ + kScaleOne / 2) / kScaleOne);
        h = int((int64_t(height_) * scale120_ + kScaleOne / 2) / kScaleOne);
    } else if (scale120_ % kScaleOne == 0 && scale120_ > kScaleOne &&
               wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        bufferScale = scale120_ / kScaleOne;
        w = width_ * bufferScale;
        h = height_ * bufferScale;
    }
    bufferW_ = std::max(w, 1);
    bufferH_ = std::max(h, 1);
    if (bufferScale == 1 && (bufferW_ != width_ || bufferH_ != height_) && globals_.viewporter) {
        if (!viewport_) viewport_ = wp_viewporter_get_viewport(globals_.viewporter, surface_);
        wp_viewport_set_destination(viewport_, width_, height_);
    } else if (viewport_) {
        wp_viewport_set_destination(viewport_, -1, -1);
    }
    if (bufferScale != bufferScale_) {
        wl_surface_set_buffer_scale(surface_, bufferScale);
        bufferScale_ = bufferScale;
    }
    MapPixels();
    DamageAll();
}

// Which screen pixel each buffer pixel shows (the one under its centre),
// worked out once for the part and the size so that a copy divides nothing.
void CoverSurface::MapPixels() {
    columns_.clear();
    rows_.clear();
    const int pw = std::max(part_.width(), 1), ph = std::max(part_.height(), 1);
    wholeScale_ = bufferW_ % pw == 0 && bufferW_ / pw == bufferH_ / ph && bufferH_ % ph == 0 ? bufferW_ / pw : 0;
    if (bufferW_ == pw && bufferH_ == ph) return;
    columns_.resize(size_t(bufferW_));
    rows_.resize(size_t(bufferH_));
    for (int x = 0; x < bufferW_; ++x)
        columns_[size_t(x)] = part_.left + int((int64_t(2 * x + 1) * pw) / (2 * int64_t(bufferW_)));
    for (int y = 0; y < bufferH_; ++y)
        rows_[size_t(y)] = part_.top + int((int64_t(2 * y + 1) * ph) / (2 * int64_t(bufferH_)));
}

// An area of the screen as the part shows it: part-relative, within it.
Rect CoverSurface::InPart(const Rect& onScreen) const {
    const Rect r = onScreen.intersect(part_);
    return {r.left - part_.left, r.top - part_.top, r.right - part_.left, r.bottom - part_.top};
}

void CoverSurface::Damage(const std::vector<Rect>& boxes) {
    for (const Rect& b : boxes) {
        const Rect r = InPart(b);
        if (r.empty()) continue;
        dirty_ = true;
        if (buffer_) buffer_->Miss(r);
        viewDamage_.push_back(r);
    }
    // Past this many, one rectangle round them all costs the compositor less.
    if (viewDamage_.size() > kMaxDamage) {
        Rect all;
        for (const Rect& r : viewDamage_) all = all.unite(r);
        viewDamage_.assign(1, all);
    }
}

void CoverSurface::DamageAll() {
    const Rect whole{0, 0, std::max(part_.width(), 1), std::max(part_.height(), 1)};
    dirty_ = true;
    if (buffer_) buffer_->Miss(whole);
    fills_.clear();   // the copy of the whole paints them
    viewDamage_.assign(1, whole);
}

void CoverSurface::Fills(const std::vector<Fill>& fills) {
    if (!buffer_ || ShowsView()) {
        std::vector<Rect> boxes;
        boxes.reserve(fills.size());
        for (const Fill& f : fills) boxes.push_back(f.rect);
        return Damage(boxes);
    }
    // Past this many waiting (the compositor has not asked for a frame for
    // a while), the areas are copied from the screen instead, which holds
    // them by then.
    constexpr size_t kMaxFills = 4096;
    for (const Fill& f : fills) {
        const Rect r = InPart(f.rect);
        if (r.empty()) continue;
        if (fills_.size() >= kMaxFills) {
            for (const Fill& waiting : fills_) buffer_->Miss(waiting.rect);
            fills_.clear();
        }
        fills_.push_back(Fill{r, f.pixel});
        viewDamage_.push_back(r);
        dirty_ = true;
    }
}

void CoverSurface::UseView(wl_buffer* view) {
    if (view_) wl_buffer_destroy(view_);
    view_ = view;
    DamageAll();
}

// The lent screen's part is the picture where it is of the buffers' size.
bool CoverSurface::ShowsView() const {
    return view_ && part_.width() == bufferW_ && part_.height() == bufferH_;
}

// The lent screen is the picture: it is only attached again, with what changed.
void CoverSurface::DrawView() {
    wl_surface_attach(surface_, view_, 0, 0);
    Tell(viewDamage_);
    viewDamage_.clear();
}

// The surface's buffer, of the size it needs now; made (black, lacking
// everything) when there is none.  There is one, written in place while the
// compositor may still be showing it, as the lent screen is: a second one
// to write while the first is read would double every copy (each would
// miss what was drawn into the other), and at a scaled output's size the
// copies are most of what a frame costs.
ShmBuffer* CoverSurface::Buffer() {
    if (buffer_ && (buffer_->width() != bufferW_ || buffer_->height() != bufferH_)) buffer_.reset();
    if (buffer_) return buffer_.get();
    buffer_ = ShmBuffer::Make(globals_.shm, bufferW_, bufferH_);
    if (buffer_) buffer_->Miss({0, 0, std::max(part_.width(), 1), std::max(part_.height(), 1)});
    return buffer_.get();
}

void CoverSurface::Draw(const Surface* screen) {
    if (!configured_ || frames_.size() >= kFramesAhead || !dirty_) return;
    if (ShowsView()) {
        DrawView();
        dirty_ = false;
        Commit();
        return;
    }
    if (!screen && committed_) return;
    ShmBuffer* buffer = Buffer();
    if (!buffer) return;   // no memory for it: the next frame tries again
    viewDamage_.clear();
    wl_surface_attach(surface_, buffer->buffer(), 0, 0);
    if (screen) {
        // Fills first, in the order drawn, then the copies, which take the
        // screen as it is now: right in whatever order the drawing came.
        std::vector<Rect> told;
        PaintFills(*buffer, told);
        for (const Rect& area : buffer->TakeMissing()) {
            CopyInto(*screen, *buffer, area);
            told.push_back(InBuffer(area, *buffer));
        }
        Tell(told);
        dirty_ = false;
    } else {
        // Black as made; it still lacks the whole picture.
        wl_surface_damage_buffer(surface_, 0, 0, buffer->width(), buffer->height());
    }
    Commit();
}

// The frame goes, with a callback asked for: the next may go before it comes.
void CoverSurface::Commit() {
    committed_ = true;
    static const wl_callback_listener frameListener = {.done = FrameDone};
    frames_.push_back(wl_surface_frame(surface_));
    wl_callback_add_listener(frames_.back(), &frameListener, this);
    wl_surface_commit(surface_);
}

// A part-relative area in the buffer's pixels (the same, unless the copy
// stretches), rounded outward.
Rect CoverSurface::InBuffer(const Rect& area, const ShmBuffer& buffer) const {
    const int pw = std::max(part_.width(), 1), ph = std::max(part_.height(), 1);
    if (buffer.width() == pw && buffer.height() == ph) return area.intersect(buffer.bounds());
    const auto down = [](int v, int num, int den) { return int(int64_t(v) * num / den); };
    const auto up = [](int v, int num, int den) { return int((int64_t(v) * num + den - 1) / den); };
    const Rect r{down(area.left, buffer.width(), pw), down(area.top, buffer.height(), ph),
                 up(area.right, buffer.width(), pw), up(area.bottom, buffer.height(), ph)};
    return r.intersect(buffer.bounds());
}

// Copies a part-relative area of the screen into the buffer; what of the
// part lies past the screen stays black.
void CoverSurface::CopyInto(const Surface& screen, ShmBuffer& buffer, const Rect& area) const {
    const int pw = std::max(part_.width(), 1), ph = std::max(part_.height(), 1);
    const Rect onScreen = Rect{area.left + part_.left, area.top + part_.top, area.right + part_.left,
                               area.bottom + part_.top}
                              .intersect(screen.bounds());
    if (buffer.width() == pw && buffer.height() == ph) {
        for (int y = onScreen.top; y < onScreen.bottom; ++y)
            std::memcpy(buffer.pixels() + size_t(y - part_.top) * size_t(buffer.width()) + (onScreen.left - part_.left),
                        screen.row(y) + onScreen.left, size_t(onScreen.width()) * 4);
        return;
    }
    // Scaled by the copy: each buffer pixel takes the screen pixel it lies
    // on, through the maps; a row that shows the same screen row as the one
    // above it is that row again.
    if (columns_.size() != size_t(buffer.width()) || rows_.size() != size_t(buffer.height())) return;
    const Rect target = InBuffer(area, buffer);
    const int* columns = columns_.data();
    int left = target.left, right = target.right;   // the columns that show the screen, not past it
    while (left < right && columns[left] < 0) ++left;
    while (right > left && columns[right - 1] >= screen.width) --right;
    if (left >= right) return;
    const size_t stride = size_t(buffer.width());
    for (int by = target.top; by < target.bottom; ++by) {
        const int sy = rows_[size_t(by)];
        if (sy < 0 || sy >= screen.height) continue;
        uint32_t* out = buffer.pixels() + size_t(by) * stride;
        if (by > target.top && rows_[size_t(by) - 1] == rows_[size_t(by)]) {
            std::memcpy(out + left, out - stride + left, size_t(right - left) * 4);
            continue;
        }
        const uint32_t* in = screen.row(sy);
        if (wholeScale_ > 1) WidenRow(in, out, left, right);
        else
            for (int bx = left; bx < right; ++bx) out[bx] = in[columns[bx]];
    }
}

// The buffer pixels that show a part-relative area of the screen: those
// whose screen pixel, by the maps, lies in it; so that a fill paints just
// what a copy of the same area would.
Rect CoverSurface::Covering(const Rect& area) const {
    if (columns_.empty()) return area;
    const auto first = [](const std::vector<int>& map, int v) {
        return int(std::lower_bound(map.begin(), map.end(), v) - map.begin());
    };
    return {first(columns_, part_.left + area.left), first(rows_, part_.top + area.top),
            first(columns_, part_.left + area.right), first(rows_, part_.top + area.bottom)};
}

// The fills waiting, painted into the buffer at its device pixels.
void CoverSurface::PaintFills(ShmBuffer& buffer, std::vector<Rect>& told) {
    const size_t stride = size_t(buffer.width());
    for (const Fill& f : fills_) {
        const Rect b = Covering(f.rect).intersect(buffer.bounds());
        if (b.empty()) continue;
        for (int y = b.top; y < b.bottom; ++y) {
            uint32_t* row = buffer.pixels() + size_t(y) * stride;
            FillPixels(row + b.left, size_t(b.width()), f.pixel);
        }
        told.push_back(b);
    }
    fills_.clear();
}

// The compositor is told of what changed: each rectangle, or past a few
// dozen one round them all, as its region work then costs more than the
// pixels it would spare.
void CoverSurface::Tell(const std::vector<Rect>& told) {
    Rect all;
    for (const Rect& b : told) {
        if (told.size() > kMaxDamage) all = all.unite(b);
        else wl_surface_damage_buffer(surface_, b.left, b.top, b.width(), b.height());
    }
    if (!all.empty()) wl_surface_damage_buffer(surface_, all.left, all.top, all.width(), all.height());
}

// One buffer row of a whole scale: each screen pixel written as the run of
// buffer pixels it covers, rather than looked up once for each of them.
void CoverSurface::WidenRow(const uint32_t* in, uint32_t* out, int left, int right) const {
    const int* columns = columns_.data();
    const int s = wholeScale_;
    int bx = left;
    for (; bx < right && bx % s; ++bx) out[bx] = in[columns[bx]];   // the end of a pixel the area cuts
    if (s == 2) {
        for (; bx + 2 <= right; bx += 2) {
            const uint32_t p = in[columns[bx]];
            out[bx] = p;
            out[bx + 1] = p;
        }
    } else {
        for (; bx + s <= right; bx += s) std::fill_n(out + bx, s, in[columns[bx]]);
    }
    for (; bx < right; ++bx) out[bx] = in[columns[bx]];
}

void CoverSurface::ToScreen(double sx, double sy, int* x, int* y) const {
    const int w = std::max(width_, 1), h = std::max(height_, 1);
    *x = part_.left + int(sx * part_.width() / w);
    *y = part_.top + int(sy * part_.height() / h);
}

}  // namespace plat::backend::wayland
