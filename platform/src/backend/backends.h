// backends.h - the display backends there are, picked by name (the value
// of TESSALY_DISPLAY), as a window library picks its video driver.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "../internal/backend.h"

namespace plat::backend {

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendOptions& options);
// nullptr when the build has no SDL or no display can be opened; error says why.
std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options, std::string& error);
// nullptr when the build has no Wayland display or no compositor answers.
std::unique_ptr<Backend> MakeWaylandBackend(const BackendOptions& options, std::string& error);

struct BackendKind {
    const char* name;           // "headless", "sdl", "wayland"
    bool real;                  // shows on the host's screen (a person is there: the real clock)
    std::unique_ptr<Backend> (*make)(const BackendOptions& options, std::string& error);
};

// The backend of that name; nullptr for none.
const BackendKind* FindBackend(std::string_view name);
// The names there are, for a message: "'headless' or 'sdl'".
std::string BackendNames();

}  // namespace plat::backend
