// reset.cpp - puts every part of the platform back to program start.
#include <vector>

#include "reset.h"

namespace plat::kernel {
namespace {
std::vector<void (*)()>& Hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
}  // namespace

ResetHook::ResetHook(void (*fn)()) { Hooks().push_back(fn); }

void ResetSystem() {
    for (auto fn : Hooks()) fn();
}
}  // namespace plat::kernel
