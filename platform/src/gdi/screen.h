// screen.h - the screen: the surface all windows draw into, and the region
// changed since the backend last presented it.
#pragma once

#include <vector>

#include "../internal/surface.h"

namespace plat {

class Screen {
public:
    Surface surface;
    // Bounding boxes of what changed since the last TakeDamage().
    void AddDamage(const Rect& r);
    std::vector<Rect> TakeDamage();
    bool HasDamage() const { return !damage_.empty(); }
private:
    std::vector<Rect> damage_;
};

Screen& TheScreen();

}  // namespace plat
