// faults.h - failures a test can inject into platform calls.
//
// Each injectable call asks ShouldFail() once per use, before it does
// anything.  A test arms a fault for the next use, for every use, or for
// the n-th use from now (the fault sweep walks n = 1, 2, ...).
#pragma once

#include <cstdint>
#include <optional>

namespace plat::kernel {

enum class Fault {
    MakeProcInstance,
    RegisterWindowMessage,
    RegisterClass,
    CreateWindowEx,
    SetTimer,
    GetDC,
    CreateSolidBrush,
    LoadBitmap,
    DialogBox,
    WinHelp,
    LoadModule,      // fails with the armed code (a LoadModule result below 32)
    ProfileWrite,
    Count
};

const char* FaultName(Fault fault);                 // "MakeProcInstance", ...
std::optional<Fault> FaultByName(const char* name);

struct FaultPlan {
    int  atUse = 1;        // fail the atUse-th use counted from arming (1 = next)
    bool every = false;    // and every use after it
    int  code = 0;         // LoadModule: the result to return; ProfileWrite: 0 fails before
                           // anything is written, n > 0 once n bytes of the new file are written
};

void ArmFault(Fault fault, FaultPlan plan);
void DisarmAllFaults();
// Uses of the call since the program started (or since ResetFaultCounts).
int  FaultUses(Fault fault);
void ResetFaultCounts();

// Called by the platform call itself: counts the use and answers whether
// it must fail now.  code receives the armed code.
bool ShouldFail(Fault fault, int* code = nullptr);

}  // namespace plat::kernel
