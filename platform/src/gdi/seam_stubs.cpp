// Placeholder definitions of the GDI part's seam functions, until that part
// provides them.  Delete a function here when its real definition lands.
#include "../internal/seams.h"

namespace plat {
void PaintDesktop(const Rect&) {}
HBRUSH SysColorBrush(INT) { return 0; }
HFONT FontFor(const char*, INT) { return 0; }
SIZE FontBaseUnits(HFONT) { return SIZE{8, 16}; }
int LiveGdiObjects() { return 0; }
}  // namespace plat

#include "../internal/png.h"
namespace plat {
bool WritePng(const Surface&, const std::string&) { return false; }
}  // namespace plat
