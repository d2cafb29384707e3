// display_scale.cpp - the whole-pixel scale of the system's screen on a
// real display.
#include "display_scale.h"

#include <algorithm>
#include <cmath>

namespace plat::backend {
namespace {
// The dots per inch the old desktop was drawn for: one screen pixel per
// host pixel there.
constexpr float kBaseDpi = 96.0f;
}  // namespace

bool ParseDisplayScale(const std::string& text, int* scale) {
    if (text.empty() || text == "auto") {
        *scale = kScaleAuto;
        return true;
    }
    if (text.size() != 1 || text[0] < '1' || text[0] > char('0' + kLargestScale)) return false;
    *scale = text[0] - '0';
    return true;
}

int ChooseDisplayScale(int requested, float dpi, int hostW, int hostH, int minW, int minH) {
    int scale = requested;
    if (scale == kScaleAuto) scale = dpi > 0 ? int(std::lround(dpi / kBaseDpi)) : 1;
    if (minW > 0 && minH > 0 && hostW > 0 && hostH > 0) scale = std::min({scale, hostW / minW, hostH / minH});
    return std::clamp(scale, 1, kLargestScale);
}

}  // namespace plat::backend
