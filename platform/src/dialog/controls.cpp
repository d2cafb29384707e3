// controls.cpp - what the other parts read of the standard controls.
#include "controls.h"

#include "../user/trace.h"
#include "dialog_internal.h"

namespace plat {
namespace {
// The trace hides what is typed into an edit that shows '*'.
const bool g_tracesHidePasswords = (trace::SetPasswordQuery(dlg::EditIsPassword), true);
}  // namespace

bool DescribeControl(HWND hwnd, ControlDescription* out) {
    if (!out) return false;
    *out = ControlDescription{};
    int checked = 0;
    bool isDefault = false;
    if (dlg::ButtonInfo(hwnd, &checked, &isDefault)) {
        out->isButton = true;
        out->checked = checked;
        out->isDefault = isDefault;
        return true;
    }
    if (dlg::EditIsPassword(hwnd)) {
        out->isPassword = true;
        return true;
    }
    return false;
}

}  // namespace plat
