// load_module.h - how LoadModule maps a program's path and starts a
// module.  Provided by the kernel part; the part that starts module
// processes registers its starter here.
#pragma once

#include <string>

#include "../../include/system16.h"

namespace plat::kernel {

// Starts the module file at hostPath with the command line and show
// command from LoadModule's parameter block; returns the new instance
// (32 or more) or an error code below 32.  With no starter registered, an
// existing file is not a module (11).
using ModuleStarter = UINT (*)(const std::string& hostPath, LPCSTR cmdLine, UINT show);
void SetModuleStarter(ModuleStarter starter);

// GetModuleUsage for instances this process does not run itself (the
// started modules): 0 when the instance has ended.
using ModuleUsageQuery = INT (*)(HINSTANCE instance);
void SetModuleUsageQuery(ModuleUsageQuery query);

// A program's path on the host: '\' and '/' both separate folders; "\..."
// and "C:\..." start at RootDirectory(), "Z:\..." at the host's '/', any
// other drive does not exist; a relative path starts at the current
// folder.  ".." never climbs above the drive's root.  A folder or file name
// matches ignoring case when the exact name is absent.  Returns 0 and the
// host path when the file exists, else LoadModule's code: 2 no such file,
// 3 no such folder (or no such drive), 5 the path names a folder or
// cannot be entered.
UINT MapProgramPath(LPCSTR path, std::string* hostPath);

}  // namespace plat::kernel
