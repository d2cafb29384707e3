// screen.cpp - the screen surface and the damage a backend presents.
#include "screen.h"

namespace plat {

void Screen::AddDamage(const Rect& r) { damage_.Add(r.intersect(surface.bounds())); }

std::vector<Rect> Screen::TakeDamage() { return damage_.Take(); }

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

}  // namespace plat
