// hooks.h - the message-filter hooks that modal loops run.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

// Runs the message-filter hooks for a message of a modal loop; true when a
// hook processed it, so the loop must skip it.
bool CallMessageFilter(LPMSG msg, INT code);

}  // namespace plat::user
