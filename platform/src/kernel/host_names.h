// host_names.h - finding a file the way the old system's file names
// work: without regard to letter case.
#pragma once

#include <string>

namespace plat::kernel {

// The name of the entry of folder that is `name` ignoring case: name itself
// when it exists as written, else the first entry that matches ignoring
// case, else "" when none.
std::string FindEntryNoCase(const std::string& folder, const std::string& name);

}  // namespace plat::kernel
