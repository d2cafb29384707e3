// cursor.h - the mouse cursor's state, shared within the USER core.
#pragma once

#include "../../include/system16.h"

namespace plat {
class Backend;
}

namespace plat::user {

POINT CursorPosition();
bool CursorShown();
// The backend that shows the cursor (warps, hides); null for none.
void SetHostBackend(Backend* backend);
Backend* HostBackend();

}  // namespace plat::user
