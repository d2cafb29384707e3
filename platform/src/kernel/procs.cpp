// procs.cpp - procedure instances, module exports and module handles.
//
// A FARPROC is a 32-bit value from one table: procedure instances and
// exports share it, so ProcTarget and LookupProc answer for both.  Values
// grow and are never handed out again while the table holds them.
#include "procs.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "environment.h"
#include "faults.h"
#include "load_module.h"
#include "reset.h"
#include "ansi.h"
#include "module_registry.h"

namespace plat::kernel {
namespace {

constexpr DWORD kFirstProc = 0x00100000;
constexpr DWORD kLastProc = 0x7FFFFFF0;
constexpr DWORD kProcStep = 0x10;

struct ProcTable {
    std::map<FARPROC, ProcInfo> procs;
    // GetProcAddress gives the same value each time for one export.
    std::map<std::pair<HINSTANCE, size_t>, FARPROC> exports;
    ModuleUsageQuery usageQuery = nullptr;
};

ProcTable& Procs() {
    static ProcTable table;
    return table;
}

// Kept across ResetSystem, so that a value from an earlier run never names
// a newer procedure.
DWORD& NextProc() {
    static DWORD next = kFirstProc;
    return next;
}

FARPROC Add(ProcKind kind, GENERICPROC target, HINSTANCE instance) {
    auto& procs = Procs().procs;
    for (;;) {
        const DWORD candidate = NextProc();
        NextProc() = candidate >= kLastProc ? kFirstProc : candidate + kProcStep;
        if (procs.count(candidate)) continue;
        procs.emplace(candidate, ProcInfo{kind, target, instance});
        return candidate;
    }
}

FARPROC MakeInstance(ProcKind kind, GENERICPROC target, HINSTANCE instance) {
    if (ShouldFail(Fault::MakeProcInstance)) return 0;
    if (!target) return 0;
    return Add(kind, target, instance);
}

void Reset() {
    ModuleUsageQuery query = Procs().usageQuery;   // registered once at start-up, not per run
    Procs() = ProcTable{};
    Procs().usageQuery = query;
}
ResetHook resetHook(&Reset);

}  // namespace

const ProcInfo* LookupProc(FARPROC proc) {
    auto& procs = Procs().procs;
    auto it = procs.find(proc);
    return it == procs.end() ? nullptr : &it->second;
}

void SetModuleUsageQuery(ModuleUsageQuery query) { Procs().usageQuery = query; }

}  // namespace plat::kernel

using plat::kernel::ProcKind;

FARPROC MakeProcInstance(WNDPROC proc, HINSTANCE instance) {
    return plat::kernel::MakeInstance(ProcKind::Window, reinterpret_cast<GENERICPROC>(proc), instance);
}
FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance) {
    return plat::kernel::MakeInstance(ProcKind::Dialog, reinterpret_cast<GENERICPROC>(proc), instance);
}
FARPROC MakeProcInstance(TIMERPROC proc, HINSTANCE instance) {
    return plat::kernel::MakeInstance(ProcKind::Timer, reinterpret_cast<GENERICPROC>(proc), instance);
}
FARPROC MakeProcInstance(HOOKPROC proc, HINSTANCE instance) {
    return plat::kernel::MakeInstance(ProcKind::Hook, reinterpret_cast<GENERICPROC>(proc), instance);
}

void FreeProcInstance(FARPROC proc) {
    auto& procs = plat::kernel::Procs().procs;
    auto it = procs.find(proc);
    // Exports are not instances: freeing one is a program's mistake and is ignored.
    if (it == procs.end() || it->second.kind == ProcKind::Export) return;
    procs.erase(it);
}

GENERICPROC ProcTarget(FARPROC proc) {
    const plat::kernel::ProcInfo* info = plat::kernel::LookupProc(proc);
    return info ? info->target : nullptr;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
    if (module == 0 || name == nullptr) return 0;
    const plat::kernel::ModuleInstance* instance = plat::kernel::FindModuleInstance(module);
    if (!instance || !instance->image || !instance->image->exports) return 0;
    const plat::ModuleImage& image = *instance->image;
    for (size_t i = 0; i < image.exportCount; ++i) {
        const plat::ModuleExport& e = image.exports[i];
        const bool match = IS_INTRESOURCE(name)
                               ? e.ordinal == static_cast<WORD>(reinterpret_cast<uintptr_t>(name))
                               : (e.name && plat::kernel::AnsiEqualNoCase(name, e.name));
        if (!match || !e.proc) continue;
        auto& exports = plat::kernel::Procs().exports;
        const auto key = std::make_pair(module, i);
        if (auto it = exports.find(key); it != exports.end()) return it->second;
        const FARPROC value = plat::kernel::Add(ProcKind::Export, e.proc, module);
        exports.emplace(key, value);
        return value;
    }
    return 0;
}

HMODULE GetModuleHandle(LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) return 0;
    const plat::kernel::ModuleInstance* instance = plat::kernel::FindModuleByName(name);
    return instance ? instance->handle : 0;
}

INT GetModuleUsage(HINSTANCE instance) {
    if (instance == 0) return 0;
    if (plat::kernel::FindModuleInstance(instance)) return 1;
    if (plat::kernel::ModuleUsageQuery query = plat::kernel::Procs().usageQuery) return query(instance);
    return 0;
}

// A module's file is the executable that carries it.
INT GetModuleFileName(HINSTANCE instance, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!plat::kernel::FindModuleInstance(instance)) return 0;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0) return 0;
    const size_t length = static_cast<size_t>(n) < static_cast<size_t>(size - 1) ? static_cast<size_t>(n)
                                                                                  : static_cast<size_t>(size - 1);
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return static_cast<INT>(length);
}
