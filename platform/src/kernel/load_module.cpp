// load_module.cpp - LoadModule: the path, then the starter.
#include "load_module.h"

#include "faults.h"

namespace plat {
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

}  // namespace plat

HINSTANCE LoadModule(LPCSTR path, LPVOID paramBlock) {
    int code = 0;
    if (plat::ShouldFail(plat::Fault::LoadModule, &code)) return static_cast<HINSTANCE>(code);

    std::string host;
    if (const UINT error = plat::MapProgramPath(path, &host); error != 0) return error;

    LPCSTR cmdLine = "";
    UINT show = SW_SHOWNORMAL;
    if (const auto* parms = static_cast<const LOADPARMS*>(paramBlock)) {
        if (parms->lpszCmdLine) cmdLine = parms->lpszCmdLine;
        if (parms->lpShow && parms->lpShow[0] == plat::kShowArrayLength) show = parms->lpShow[1];
    }
    const plat::ModuleStarter starter = plat::Starter();
    if (!starter) return plat::kNotAModule;
    return starter(host, cmdLine, show);
}
