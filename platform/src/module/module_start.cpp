// module_start.cpp - hands the kernel's LoadModule and GetModuleUsage the
// modules this part starts.
#include "../kernel/environment.h"
#include "../kernel/load_module.h"
#include "../user/clock.h"
#include "modules.h"

namespace plat::module {
namespace {

UINT Start(const std::string& hostPath, LPCSTR cmdLine, UINT show) {
    ModuleStart start;
    start.hostPath = hostPath;
    // A null pointer cannot be assigned to std::string; an empty line holds no number, so the
    // module gets window 0.
    start.commandLine = cmdLine ? cmdLine : "";
    start.show = INT(show);
    start.screenWidth = uint16_t(GetSystemMetrics(SM_CXSCREEN));
    start.screenHeight = uint16_t(GetSystemMetrics(SM_CYSCREEN));
    start.now = user::clock::Now();
    start.realClock = user::clock::IsReal();
    start.clockOrigin = user::clock::RealOrigin();
    start.root = kernel::RootDirectory();
    return StartModule(start);
}

INT Usage(HINSTANCE instance) {
    // Not a passive query: it pings a live module and ends one that fails to answer. The -1 for an
    // unknown instance becomes 0.
    INT usage = StartedModuleUsage(instance, user::clock::Now());
    return usage < 0 ? 0 : usage;
}

// Constructing the static object below installs both hooks during static initialization, without
// an explicit call.
struct Registration {
    Registration() {
        kernel::SetModuleStarter(&Start);
        kernel::SetModuleUsageQuery(&Usage);
    }
} registration;

}  // namespace
}  // namespace plat::module
