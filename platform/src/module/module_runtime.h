// module_runtime.h - the start-up of a module's process: it takes the
// channel its saver handed it, sets the system up as the saver describes
// it (screen size, clock, folders), runs the module's entry as the task,
// and follows the saver's clock whenever the module waits.
#pragma once

#include "../../include/tessaly/module_image.h"

namespace plat::module {

// The whole life of a module's process; returns its exit status.  Without
// a channel (run by hand, not by a saver) it says so and returns 2.
int RunModuleProcess(const ModuleImage& image);

}  // namespace plat::module
