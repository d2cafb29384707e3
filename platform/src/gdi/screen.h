// screen.h - the screen: the surface all windows draw into, and the region
// changed since the backend last presented it.
#pragma once

#include <vector>

#include "../../include/system16.h"
#include "../internal/damage.h"
#include "../internal/surface.h"

namespace plat::gdi {

class Screen {
public:
    Surface surface;
    // What changed since the last TakeDamage(), cut to the surface: drawing
    // of any kind, and areas filled with one colour (0x00RRGGBB).
    void AddDamage(const Rect& r);
    void AddFill(const Rect& r, uint32_t pixel);
    Damage TakeDamage();
    bool HasDamage() const { return !damage_.empty(); }
private:
    DamageRegion damage_;
};

Screen& TheScreen();

// Fills the parts of the screen given (screen coordinates) with a colour.
void FillScreenRects(const std::vector<Rect>& rects, COLORREF color);

// What the screen shows may owe paint that is put off until the screen's
// pixels are read (the desktop that hidden windows uncovered).  The part
// that owes it registers fn; GDI calls BeforeScreenRead before it reads.
void SetBeforeScreenRead(void (*fn)());
void BeforeScreenRead();

}  // namespace plat::gdi
