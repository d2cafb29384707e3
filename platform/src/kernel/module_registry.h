// module_registry.h - the module instances running in this process, for
// the kernel's own calls (resources, exports, module handles).
#pragma once

#include <string_view>

#include "resources.h"

namespace plat::kernel {

struct ModuleInstance {
    HINSTANCE handle = 0;
    const ModuleImage* image = nullptr;
    ModuleResources resources;
};

const ModuleInstance* FindModuleInstance(HINSTANCE instance);
// A module by its name, ignoring case ("DAREZU", also "darezu.scr").
const ModuleInstance* FindModuleByName(std::string_view name);

}  // namespace plat::kernel
