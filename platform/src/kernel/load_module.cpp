// load_module.cpp - LoadModule: the path, then the starter.
#include "load_module.h"

#include "faults.h"

namespace plat::kernel {
namespace {

constexpr UINT kNotAModule = 11;
constexpr UINT kShowArrayLength = 2;   // the first word of the show array

// Registered once by the part that starts modules; not reset between runs.
ModuleStarter& Starter() {
    static ModuleStarter starter = nullptr;
    return starter;
}

}  // namespace

void SetModuleStarter(ModuleStarter starter) { Starter() = starter; }

}  // namespace plat::kernel

HINSTANCE LoadModule(LPCSTR path, LPVOID paramBlock) {
    int code = 0;
    if (plat::kernel::ShouldFail(plat::kernel::Fault::LoadModule, &code)) return static_cast<HINSTANCE>(code);

    std::string host;
    if (const UINT error = plat::kernel::MapProgramPath(path, &host); error != 0) return error;

    LPCSTR cmdLine = "";
    UINT show = SW_SHOWNORMAL;
    if (const auto* parms = static_cast<const LOADPARMS*>(paramBlock)) {
        if (parms->lpszCmdLine) cmdLine = parms->lpszCmdLine;
        if (parms->lpShow && parms->lpShow[0] == plat::kernel::kShowArrayLength) show = parms->lpShow[1];
    }
    const plat::kernel::ModuleStarter starter = plat::kernel::Starter();
    if (!starter) return plat::kernel::kNotAModule;
    return starter(host, cmdLine, show);
}
