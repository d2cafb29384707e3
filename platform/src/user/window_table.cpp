// window_table.cpp - the tables of per-window state, forgotten with their windows.
#include "window_table.h"

#include <vector>

#include "../kernel/reset.h"

namespace plat::user {
namespace {

std::vector<WindowTableBase*>& Tables() {
    static std::vector<WindowTableBase*> tables;
    return tables;
}

void ClearTables() {
    for (WindowTableBase* t : Tables()) t->Clear();
}
kernel::ResetHook g_reset(ClearTables);

}  // namespace

WindowTableBase::WindowTableBase() { Tables().push_back(this); }

void ForgetWindowState(HWND hwnd) {
    for (WindowTableBase* t : Tables()) t->Forget(hwnd);
}

}  // namespace plat::user
