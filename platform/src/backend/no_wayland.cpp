// no_wayland.cpp - a build without the Wayland client libraries has no
// Wayland display.
#ifndef TESSALY_HAVE_WAYLAND
#include "../internal/backend.h"
#include "backends.h"

namespace plat::backend {
std::unique_ptr<Backend> MakeWaylandBackend(const BackendOptions&, std::string& error) {
    error = "this build of tessaly has no Wayland display";
    return nullptr;
}
}  // namespace plat::backend
#endif
