// screen.cpp - the screen surface and the damage a backend presents.
#include "screen.h"

namespace plat::gdi {

void Screen::AddDamage(const Rect& r) { damage_.Add(r.intersect(surface.bounds())); }

void Screen::AddFill(const Rect& r, uint32_t pixel) {
    damage_.SetSurfaceArea(int64_t(surface.width) * surface.height);
    damage_.AddFill(r.intersect(surface.bounds()), pixel);
}

Damage Screen::TakeDamage() { return damage_.Take(); }

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

}  // namespace plat::gdi
