// screen.cpp - the screen surface and the damage a backend presents.
#include "screen.h"

namespace plat {
namespace {
constexpr size_t kMaxDamageBoxes = 16;   // beyond this the boxes merge into one
}

void Screen::AddDamage(const Rect& r) {
    Rect d = r.intersect(surface.bounds());
    if (d.empty()) return;
    for (auto& box : damage_) {
        if (!box.intersect(d).empty()) {
            box = box.unite(d);
            return;
        }
    }
    damage_.push_back(d);
    if (damage_.size() > kMaxDamageBoxes) {
        Rect all;
        for (auto& box : damage_) all = all.unite(box);
        damage_.assign(1, all);
    }
}

std::vector<Rect> Screen::TakeDamage() {
    std::vector<Rect> out;
    out.swap(damage_);
    return out;
}

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

}  // namespace plat
