// trace.h - one line per message sent, posted or dispatched (TESSALY_TRACE).
#pragma once

#include <string>

#include "../../include/system16.h"

namespace plat::trace {

void Open(const std::string& path);   // empty: no trace
void Close();
bool Enabled();
void Message(const char* how, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
const char* MessageName(UINT message);   // "WM_PAINT", or nullptr for a number without a name

}  // namespace plat::trace
