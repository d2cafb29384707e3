// procs.h - what stands behind a FARPROC.  Provided by the kernel part.
//
// MakeProcInstance and GetProcAddress hand out 32-bit values; the parts
// that call a program back (dialog procedures, hooks, timer callbacks)
// turn such a value into the host procedure here and cast it to the type
// that its kind names.
#pragma once

#include "../../include/system16.h"

namespace plat::kernel {

enum class ProcKind {
    Window,   // WNDPROC
    Dialog,   // DLGPROC
    Timer,    // TIMERPROC
    Hook,     // HOOKPROC
    Export,   // a module export found with GetProcAddress: the caller knows its type
};

struct ProcInfo {
    ProcKind kind;
    GENERICPROC target;
    HINSTANCE instance;
};

// The procedure behind a value from MakeProcInstance or GetProcAddress;
// nullptr for 0, for a freed instance and for any other value.  The
// pointer stays valid until the instance is freed or the system is reset.
const ProcInfo* LookupProc(FARPROC proc);

}  // namespace plat::kernel
