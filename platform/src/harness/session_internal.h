// session_internal.h - what the harness's files share.
#pragma once

#include <string>

#include "../../include/system16.h"
#include "../internal/backend.h"

namespace plat::harness {

std::string DescribeWindowsJson();
// The control with this id among the active window's descendants (0: none).
HWND FindControlOfActive(int controlId);

}  // namespace plat::harness
