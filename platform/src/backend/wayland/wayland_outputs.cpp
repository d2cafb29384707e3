// wayland_outputs.cpp - the compositor's outputs: where each lies in its
// layout, and which part of the system's screen it shows.
#include "wayland_backend.h"

#include <algorithm>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace plat::backend::wayland {
namespace {

// The newest version whose events this file answers.
constexpr uint32_t kOutputVersion = 3;

}  // namespace

// Prefers the rectangle given by the xdg-output events. Until one has come, it is worked out from
// the wl_output events: a 3840 by 2160 mode at scale 2, placed at 1920,0, gives 1920,0 to
// 3840,1080.
Rect Output::Layout() const {
    if (logicalKnown) return logical;
    const int s = std::max(scale, 1);
    return {geometryX, geometryY, geometryX + modeW / s, geometryY + modeH / s};
}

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
    // The listener gets the Output's bare address, which stays valid when the unique_ptr moves
    // into outputs_, because the object itself stays where it is.
    wl_output_add_listener(o->output, &listener, o.get());
    DescribeOutput(*o);
    outputs_.push_back(std::move(o));
}

void WaylandDisplay::DescribeOutput(Output& o) {
    // Without the manager, or once the output has its xdg-output, there is nothing to do, so a
    // second call adds no second object or listener.
    if (!g_.outputManager || o.xdgOutput) return;
    static const zxdg_output_v1_listener listener = {
        .logical_position = [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
            auto* out = static_cast<Output*>(data);
            // Position and size come as separate events, and each handler keeps the other's part:
            // position 100,0 and size 800 by 600 give 100,0 to 900,600 in either order.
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

void WaylandDisplay::RemoveOutput(uint32_t name) {
    const auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
    if (it == outputs_.end()) return;
    Output* gone = it->get();
    // The surfaces on the output go first. pointerOn_ may then hold the address of a destroyed
    // surface, so it is only compared with those left, not followed, and is cleared when none
    // matches.
    std::erase_if(surfaces_, [&](const auto& s) { return s->output() == gone; });
    const auto under = [&](const auto& s) { return s.get() == pointerOn_; };
    if (pointerOn_ && std::none_of(surfaces_.begin(), surfaces_.end(), under)) pointerOn_ = nullptr;
    if (gone->xdgOutput) zxdg_output_v1_destroy(gone->xdgOutput);
    // The release request exists only from version 3 of wl_output; for an older binding just the
    // client's side of the object is destroyed.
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
    // Mapping both edges, not an edge and a size, lets neighbours that share an edge in the layout
    // share it on the screen. With a box 3840 wide from 0 and width_ 1920, an output from 1920 to
    // 3840 shows 960 to 1920. The product is taken in 64 bits so that it can't overflow an int,
    // and max avoids dividing by zero for an empty box.
    const auto mapX = [&](int x) { return int(int64_t(x - box_.left) * width_ / std::max(box_.width(), 1)); };
    const auto mapY = [&](int y) { return int(int64_t(y - box_.top) * height_ / std::max(box_.height(), 1)); };
    return {mapX(l.left), mapY(l.top), mapX(l.right), mapY(l.bottom)};
}

}  // namespace plat::backend::wayland
