// controls.cpp - what the other parts read of the standard controls.
#include "controls.h"

#include "../user/trace.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {
// The trace hides what is typed into an edit that shows '*'.
const bool g_tracesHidePasswords = (user::trace::SetPasswordQuery(dialog::EditIsPassword), true);
}  // namespace

bool DescribeControl(HWND hwnd, ControlDescription* out) {
    if (!out) return false;
    *out = ControlDescription{};
    int checked = 0;
    bool isDefault = false;
    if (dialog::ButtonInfo(hwnd, &checked, &isDefault)) {
        out->isButton = true;
        out->checked = checked;
        out->isDefault = isDefault;
        return true;
    }
    if (dialog::EditIsPassword(hwnd)) {
        out->isPassword = true;
        return true;
    }
    return false;
}

}  // namespace plat::dialog
