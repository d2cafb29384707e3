// backends.h - the display backends there are.
#pragma once

#include <memory>
#include <string>

#include "../internal/backend.h"

namespace plat {

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendOptions& options);
// nullptr when the build has no SDL or no display can be opened; error says why.
std::unique_ptr<Backend> MakeSdlBackend(const BackendOptions& options, std::string& error);

}  // namespace plat
