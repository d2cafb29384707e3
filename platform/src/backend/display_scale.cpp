// display_scale.cpp - the whole-pixel scale of the system's screen on a
// real display.
#include "display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plat::backend {
namespace {
// The dots per inch the old desktop was drawn for: one screen pixel per
// host pixel there.
constexpr float kBaseDpi = 96.0f;
// An X server that knows no better claims 96 dpi (Xorg) or 100 (Xvfb)
// whatever the monitor: a measure in this band says nothing.
constexpr float kServerDefaultLow = 90.0f;
constexpr float kServerDefaultHigh = 104.0f;
// Rows of host pixels per step of scale when no dpi tells: 1080p is 1,
// 2160p (4K) is 2.
constexpr int kRowsPerStep = 1080;

bool g_saidCut = false;

int AutoScale(const DisplayFacts& facts) {
    if (facts.wayland) return 1;
    const bool measured = facts.dpi > 0 && (facts.dpi < kServerDefaultLow || facts.dpi > kServerDefaultHigh);
    if (facts.dpi > 0 && (facts.desktopSaysDpi || measured)) return int(std::lround(facts.dpi / kBaseDpi));
    return facts.height / kRowsPerStep;
}

// The largest scale that leaves a screen of minW x minH; 0 when any size is unknown.
int Cap(const DisplayFacts& facts, int minW, int minH) {
    if (minW <= 0 || minH <= 0 || facts.width <= 0 || facts.height <= 0) return 0;
    return std::max(1, std::min(facts.width / minW, facts.height / minH));
}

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

ScaleChoice ChooseDisplayScale(int requested, const DisplayFacts& facts, int minW, int minH) {
    int scale = std::clamp(requested == kScaleAuto ? AutoScale(facts) : requested, 1, kLargestScale);
    ScaleChoice choice;
    if (const int cap = Cap(facts, minW, minH); cap > 0 && scale > cap) {
        choice.cut = requested != kScaleAuto;
        scale = cap;
    }
    choice.scale = scale;
    return choice;
}

void SayScaleCut(int requested, const ScaleChoice& choice, const DisplayFacts& facts, int minW, int minH) {
    if (!choice.cut || g_saidCut) return;
    g_saidCut = true;
    std::fprintf(stderr, "tessaly: TESSALY_SCALE=%d is more than a %dx%d display takes with a %dx%d screen; using %d\n",
                 requested, facts.width, facts.height, minW, minH, choice.scale);
}

}  // namespace plat::backend
