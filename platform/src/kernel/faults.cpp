// faults.cpp - the failures a test arms for platform calls.
#include "faults.h"

#include <array>
#include <cstring>

#include "reset.h"
#include "ansi.h"

namespace plat::kernel {
namespace {

// Keeps one armed plan and one use count per fault in a single static State, which the reset hook
// replaces whole. ShouldFail drives both: it counts the use, then decides from the plan. The total
// count and the count since arming are separate, so clearing the totals leaves an armed plan's
// progress alone.
constexpr size_t kFaults = static_cast<size_t>(Fault::Count);

// Must stay in the order of the Fault enumerators: lookups turn a value into an index and back by
// position.
constexpr std::array<const char*, kFaults> kNames = {
    "MakeProcInstance", "RegisterWindowMessage", "RegisterClass", "CreateWindowEx",
    "SetTimer",         "GetDC",                 "CreateSolidBrush", "LoadBitmap",
    "DialogBox",        "WinHelp",               "LoadModule",    "ProfileWrite",
};

struct Armed {
    bool armed = false;
    FaultPlan plan;
    int usesSinceArming = 0;
};

struct State {
    std::array<Armed, kFaults> armed{};
    std::array<int, kFaults> uses{};
};

State& Faults() {
    static State state;
    return state;
}

size_t Index(Fault fault) { return static_cast<size_t>(fault); }

void Reset() { Faults() = State{}; }
ResetHook resetHook(&Reset);

}  // namespace

const char* FaultName(Fault fault) {
    const size_t i = Index(fault);
    return i < kFaults ? kNames[i] : "";
}

std::optional<Fault> FaultByName(const char* name) {
    if (!name) return std::nullopt;
    for (size_t i = 0; i < kFaults; ++i)
        if (AnsiEqualNoCase(name, kNames[i])) return static_cast<Fault>(i);
    return std::nullopt;
}

void ArmFault(Fault fault, FaultPlan plan) {
    if (Index(fault) >= kFaults) return;
    if (plan.atUse < 1) plan.atUse = 1;
    // Arming again replaces the earlier plan and restarts its count at 0.
    Faults().armed[Index(fault)] = Armed{true, plan, 0};
}

void DisarmAllFaults() { Faults().armed = {}; }

int FaultUses(Fault fault) { return Index(fault) < kFaults ? Faults().uses[Index(fault)] : 0; }

void ResetFaultCounts() { Faults().uses = {}; }

bool ShouldFail(Fault fault, int* code) {
    if (Index(fault) >= kFaults) return false;
    State& state = Faults();
    ++state.uses[Index(fault)];
    Armed& armed = state.armed[Index(fault)];
    if (!armed.armed) return false;
    ++armed.usesSinceArming;
    // With atUse 3, uses 1 and 2 pass and use 3 fails; code is written only on a failure.
    if (armed.usesSinceArming < armed.plan.atUse) return false;
    if (armed.usesSinceArming > armed.plan.atUse && !armed.plan.every) return false;
    if (code) *code = armed.plan.code;
    // A plan without every is spent once it fires, so later uses succeed until it is armed again.
    if (!armed.plan.every) armed = Armed{};
    return true;
}

}  // namespace plat::kernel
