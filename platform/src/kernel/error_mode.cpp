// error_mode.cpp - SetErrorMode: which system error boxes a program wants.
// Nothing here shows such boxes; the mode is kept so programs read back
// what they set.
#include "../../include/system16.h"
#include "reset.h"

namespace {
UINT& Mode() {
    static UINT mode = 0;
    return mode;
}
void Reset() { Mode() = 0; }
plat::kernel::ResetHook resetHook(&Reset);
}  // namespace

UINT SetErrorMode(UINT mode) {
    const UINT previous = Mode();
    Mode() = mode;
    return previous;
}
