// no_sdl.cpp - a build without SDL has no SDL display.
#ifndef TESSALY_HAVE_SDL
#include "../internal/backend.h"
#include "backends.h"

namespace plat::backend {
std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions&, std::string& error) {
    error = "this build of tessaly has no SDL display";
    return nullptr;
}
}  // namespace plat::backend
#endif
