// far_pointers.cpp - 32-bit values that stand for host pointers.
//
// The program keeps such values in 32-bit fields (a hook's lParam, the
// creation data of a window), so each host pointer gets one value, handed
// out in a range of its own, apart from the procedure values.
#include <map>

#include "../../include/system16.h"
#include "reset.h"

namespace plat::kernel {
namespace {

constexpr DWORD kFirstValue = 0x80000000u;
constexpr DWORD kLastValue = 0xFFFFFFF0u;
constexpr DWORD kValueStep = 0x10;

struct FarTable {
    std::map<const void*, DWORD> byPointer;
    std::map<DWORD, const void*> byValue;
};

FarTable& Table() {
    static FarTable table;
    return table;
}

DWORD& NextValue() {   // kept across ResetSystem, like every handle
    static DWORD next = kFirstValue;
    return next;
}

void Reset() { Table() = FarTable{}; }
ResetHook resetHook(&Reset);

}  // namespace
}  // namespace plat::kernel

using namespace plat::kernel;

LPVOID FarPointer(DWORD value) {
    auto& byValue = Table().byValue;
    auto it = byValue.find(value);
    return it == byValue.end() ? nullptr : const_cast<void*>(it->second);
}

DWORD FarAddress(const void* pointer) {
    if (!pointer) return 0;
    FarTable& table = Table();
    if (auto it = table.byPointer.find(pointer); it != table.byPointer.end()) return it->second;
    for (;;) {
        const DWORD candidate = NextValue();
        NextValue() = candidate >= kLastValue ? kFirstValue : candidate + kValueStep;
        if (table.byValue.count(candidate)) continue;
        table.byPointer.emplace(pointer, candidate);
        table.byValue.emplace(candidate, pointer);
        return candidate;
    }
}
