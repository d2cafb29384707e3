// module_file.h - what makes a host file a module the saver may start.
//
// A module is a host executable built with the platform in module mode:
// an ELF executable of this machine that carries the section `.moddesc`
// (its module description).  Nothing in the file is run to find that out.
#pragma once

#include <string>

namespace plat::module {

// The old system's LoadModule codes this check gives.
inline constexpr int kInvalidFile = 11;
inline constexpr int kAccessDenied = 5;
inline constexpr int kFileNotFound = 2;

struct ModuleCheck {
    int error = 0;              // 0 for a module, else a LoadModule code below 32
    std::string description;    // the module description, for a module
};

// Checks the host file at path.  Not readable or not executable by us: 5;
// not an ELF executable of this machine, or no module description: 11.
ModuleCheck CheckModuleFile(const std::string& path);

}  // namespace plat::module
