// controls.h - what the other parts read of the standard controls.
#pragma once

#include "../../include/system16.h"

namespace plat::dialog {

// What the `windows` dump and the trace show of a control beyond its window.
struct ControlDescription {
    bool isButton = false;
    int checked = 0;           // 0, 1, 2
    bool isDefault = false;    // a default push button
    bool isPassword = false;   // an edit that shows '*'
};
bool DescribeControl(HWND hwnd, ControlDescription* out);

}  // namespace plat::dialog
