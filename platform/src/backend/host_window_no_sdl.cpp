// host_window_no_sdl.cpp - a build without SDL can't draw into a host's window.
#ifndef TESSALY_HAVE_SDL
#include "host_window.h"

namespace plat::backend {
std::unique_ptr<Backend> MakeHostWindowBackend(const HostWindowRequest&, const BackendOptions&, std::string& error) {
    error = "this build of tessaly has no SDL display, which drawing into a host's window needs";
    return nullptr;
}
}  // namespace plat::backend
#endif
