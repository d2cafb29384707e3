// Placeholder definitions of the dialog part's seam functions, until that
// part provides them.  Delete a function here when its real definition lands.
#include "../internal/seams.h"

namespace plat {
void PaintNonClient(HWND, bool) {}
bool SysCommandEnabled(HWND, UINT) { return true; }
bool DescribeControl(HWND, ControlDescription*) { return false; }
bool CallMessageFilter(LPMSG, INT) { return false; }
}  // namespace plat
