// input.h - input from the driver or the host, turned into messages at the
// moment it arrives (the target window, client coordinates, key flags).
#pragma once

#include "../../include/system16.h"

namespace plat::user {

void InjectMouseMove(int x, int y);
void InjectButton(int button, bool down);   // 0 left, 1 right, 2 middle
void InjectKey(int vk, bool down, bool repeat = false);
void InjectChar(BYTE ansi);                 // a character no key makes
void HostDeactivate();                      // the host took the focus away
void HostActivate();                        // and gave it back

}  // namespace plat::user
