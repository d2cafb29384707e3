// wayland_idle.cpp - idle on Wayland.
#include <cstdio>

#include "idle_source.h"

namespace plat::service {

std::unique_ptr<IdleSource> OpenWaylandIdle() {
    std::fprintf(stderr, "tessaly: this build can't tell idle on Wayland\n");
    return nullptr;
}

}  // namespace plat::service
