// session_internal.h - what the harness's files share.
#pragma once

#include <string>

#include "../../include/system16.h"
#include "../internal/backend.h"

namespace plat {

std::string DescribeWindowsJson();
// The control with this id among the active window's descendants (0: none).
HWND FindControlOfActive(int controlId);
void InjectHostEvent(const InputEvent& e);
// UTF-8 text as the ANSI (code page 1252) bytes it holds; characters the set
// lacks are dropped.
std::string AnsiFromUtf8(const std::string& utf8);
std::string Utf8FromAnsi(const std::string& ansi);

}  // namespace plat
