// trace.h - one line per message sent, posted or dispatched (TESSALY_TRACE).
#pragma once

#include <string>

#include "../../include/system16.h"

namespace plat::user::trace {

void Open(const std::string& path);   // empty: no trace
void Close();
bool Enabled();
void Message(const char* how, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
const char* MessageName(UINT message);   // "WM_PAINT", or nullptr for a number without a name
// The trace never shows the keys typed into a password edit.  An edit of
// the EDIT class with ES_PASSWORD is one; the controls' part tells which
// other windows show their text as '*' (EM_SETPASSWORDCHAR).
void SetPasswordQuery(bool (*isPassword)(HWND));

}  // namespace plat::user::trace
