// desktop.h - the desktop's colour where no window covers the screen.
#pragma once

#include "../internal/surface.h"

namespace plat {

// Paints the desktop colour over the parts of r (screen coordinates) that
// no window covers.
void PaintDesktop(const Rect& r);

}  // namespace plat
