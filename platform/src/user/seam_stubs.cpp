// Placeholder definitions of the USER core's seam functions, until that
// part provides them.  Delete a function here when its real definition lands.
#include "../internal/seams.h"

namespace plat {
std::vector<Rect> VisibleRects(HWND, bool, bool) { return {}; }
bool WindowScreenRects(HWND, Rect*, Rect*) { return false; }
bool TakeUpdateRegion(HWND, Rect*, bool*) { return false; }
uint64_t LayoutVersion() { return 0; }
Rect ClientRectForStyle(DWORD, DWORD, const Rect& r) { return r; }
}  // namespace plat
