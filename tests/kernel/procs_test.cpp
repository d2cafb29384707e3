// Procedure instances, exports, module handles and far pointers.
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "platform/include/system16.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/kernel/procs.h"

namespace {

BOOL CALLBACK SampleDialog(HWND, UINT, WPARAM, LPARAM) { return TRUE; }
// Returns a value that depends on its argument, so that a call through a stored target shows the
// argument arrived.
LRESULT CALLBACK SampleHook(INT code, WPARAM, LPARAM) { return code + 1; }
void CALLBACK SampleTimer(HWND, UINT, UINT, DWORD) {}
LRESULT CALLBACK SampleWindow(HWND, UINT, WPARAM, LPARAM) { return 7; }

// The ordinals leave a gap between 1 and 5, so a lookup of 2 has to fail instead of falling on the
// table's second entry.
const plat::ModuleExport kExports[] = {
    {"SCREENSAVERPROC", 1, reinterpret_cast<GENERICPROC>(&SampleWindow)},
    {"ArrowRepeatTimerProc", 5, reinterpret_cast<GENERICPROC>(&SampleTimer)},
};
// The last number is the count of entries in kExports and must change with it.
const plat::ModuleImage kImage = {"DAREZU", "SCRNSAVE :Tessaly", nullptr, "", nullptr, 0, kExports, 2};

using Procs = KernelTest;

TEST_F(Procs, InstancesStandForTheirProcedures) {
    // No kind is passed in any of these calls, yet Dialog, Hook and Timer are expected below. The
    // procedure's type is what tells them apart, so each sample needs the exact signature of its
    // kind.
    const FARPROC dialog = MakeProcInstance(&SampleDialog, 0x1000);
    const FARPROC hook = MakeProcInstance(&SampleHook, 0x1000);
    const FARPROC timer = MakeProcInstance(&SampleTimer, 0x1000);
    ASSERT_NE(dialog, 0u);
    EXPECT_NE(dialog, hook);
    EXPECT_NE(MakeProcInstance(&SampleDialog, 0x1000), dialog);   // each call a new instance

    const plat::kernel::ProcInfo* info = plat::kernel::LookupProc(hook);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, plat::kernel::ProcKind::Hook);
    EXPECT_EQ(info->instance, 0x1000);
    // The target is stored under a general type and must be cast back to its own before it is
    // called. Code 4 gives 5, so this is SampleHook.
    EXPECT_EQ(reinterpret_cast<HOOKPROC>(info->target)(4, 0, 0), 5);
    EXPECT_EQ(plat::kernel::LookupProc(dialog)->kind, plat::kernel::ProcKind::Dialog);
    EXPECT_EQ(plat::kernel::LookupProc(timer)->kind, plat::kernel::ProcKind::Timer);
    EXPECT_EQ(reinterpret_cast<DLGPROC>(ProcTarget(dialog)), &SampleDialog);

    FreeProcInstance(dialog);
    EXPECT_EQ(plat::kernel::LookupProc(dialog), nullptr);
    // A freed instance leads to no procedure, so a caller must be ready for null here.
    EXPECT_EQ(ProcTarget(dialog), nullptr);
    // If the value came back, a stale copy of it would quietly reach a new procedure.
    EXPECT_NE(MakeProcInstance(&SampleDialog, 0x1000), dialog) << "a freed value is not handed out again";
    EXPECT_EQ(plat::kernel::LookupProc(0), nullptr);
    EXPECT_EQ(plat::kernel::LookupProc(0x12345), nullptr);
    FreeProcInstance(0);   // harmless
}

TEST_F(Procs, MakeProcInstanceFailsWhenInjected) {
    // With no options the fault hits the next use alone, so the second call below succeeds.
    plat::kernel::ArmFault(plat::kernel::Fault::MakeProcInstance, {});
    EXPECT_EQ(MakeProcInstance(&SampleDialog, 0x1000), 0u);
    EXPECT_NE(MakeProcInstance(&SampleDialog, 0x1000), 0u);
    // With every set, the fault goes on from the first use until it is disarmed.
    plat::kernel::ArmFault(plat::kernel::Fault::MakeProcInstance, {.atUse = 1, .every = true});
    EXPECT_EQ(MakeProcInstance(&SampleHook, 0x1000), 0u);
    EXPECT_EQ(MakeProcInstance(&SampleHook, 0x1000), 0u);
    plat::kernel::DisarmAllFaults();
    EXPECT_NE(MakeProcInstance(&SampleHook, 0x1000), 0u);
    // Uses count whether they fail or not, and disarming does not clear the count: two calls under
    // the first fault, two under the second and one after it make 5.
    EXPECT_EQ(plat::kernel::FaultUses(plat::kernel::Fault::MakeProcInstance), 5);
    EXPECT_STREQ(plat::kernel::FaultName(plat::kernel::Fault::ProfileWrite), "ProfileWrite");
    EXPECT_EQ(plat::kernel::FaultByName("loadmodule"), plat::kernel::Fault::LoadModule);
    EXPECT_FALSE(plat::kernel::FaultByName("nothing").has_value());
}

TEST_F(Procs, ExportsByNameAndOrdinal) {
    const HINSTANCE module = plat::kernel::RegisterModuleInstance(kImage);
    const FARPROC byName = GetProcAddress(module, "screensaverproc");
    ASSERT_NE(byName, 0u);
    // An ordinal travels in place of the name pointer, and both ways must lead to the same value.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(1)), byName);
    EXPECT_EQ(GetProcAddress(module, "SCREENSAVERPROC"), byName);   // the same value each time
    EXPECT_EQ(reinterpret_cast<WNDPROC>(ProcTarget(byName))(0, 0, 0, 0), 7);
    EXPECT_EQ(plat::kernel::LookupProc(byName)->kind, plat::kernel::ProcKind::Export);
    EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCE(5)), 0u);
    EXPECT_EQ(GetProcAddress(module, "RegisterPenApp"), 0u);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(2)), 0u);
    EXPECT_EQ(GetProcAddress(0, "SCREENSAVERPROC"), 0u);   // no pen extension: module 0
    FreeProcInstance(byName);                              // not an instance: ignored
    EXPECT_NE(ProcTarget(byName), nullptr);

    EXPECT_EQ(GetModuleHandle("darezu"), module);
    // Only the file's base name counts: without folder and extension this is DAREZU.
    EXPECT_EQ(GetModuleHandle("C:\\SAVERS\\DAREZU.SCR"), module);
    EXPECT_EQ(GetModuleHandle("PENWIN"), 0);
    EXPECT_EQ(GetModuleUsage(module), 1);
    EXPECT_EQ(GetModuleUsage(0x7770), 0);
    char name[8];
    // The buffer of 8 takes 7 characters and the closing null. The slash that comes first shows
    // that the path is one of the host's.
    EXPECT_EQ(GetModuleFileName(module, name, sizeof name), 7);   // cut to size - 1
    EXPECT_EQ(name[0], '/');
    EXPECT_EQ(GetModuleFileName(0x7770, name, sizeof name), 0);
}

TEST_F(Procs, InstanceHandlesAreNeverReused) {
    const HINSTANCE first = plat::kernel::RegisterModuleInstance(kImage);
    plat::kernel::ResetSystem();
    // A reset forgets the module, but must not start the handle numbers again, or an old handle
    // would name the new module.
    EXPECT_EQ(plat::kernel::ImageOf(first), nullptr);
    const HINSTANCE second = plat::kernel::RegisterModuleInstance(kImage);
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0);
}

TEST_F(Procs, FarAddressesRoundTrip) {
    int a = 0, b = 0;
    const DWORD fa = FarAddress(&a);
    EXPECT_NE(fa, 0u);
    EXPECT_EQ(FarAddress(&a), fa);          // one value per pointer
    EXPECT_NE(FarAddress(&b), fa);
    EXPECT_EQ(FarPointer(fa), &a);
    EXPECT_EQ(FarPointer(FarAddress(&b)), &b);
    EXPECT_EQ(FarAddress(nullptr), 0u);
    EXPECT_EQ(FarPointer(0), nullptr);
    // 12345 is below 65536, so its high word is 0, which no far address may have.
    EXPECT_EQ(FarPointer(12345), nullptr);
    EXPECT_NE(HIWORD(fa), 0) << "never mistaken for a resource number";
}

}  // namespace
