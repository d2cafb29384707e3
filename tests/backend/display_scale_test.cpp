// The scale of the system's screen on a real display, as the host chooses
// it from what the desktop tells: its size in pixels, its dots per inch
// (the desktop's word, a measure, or nothing), and whether it is Wayland's.
#include <gtest/gtest.h>

#include <string>

#include "platform/src/backend/display_scale.h"

namespace {

using plat::backend::ChooseDisplayScale;
using plat::backend::DisplayFacts;
using plat::backend::kScaleAuto;

// The same number counts differently by its source: at 3840 x 2160, a dpi of 96 gives scale 1 when
// the desktop says it, but 2 when it is merely measured.
constexpr bool kDesktopSays = true, kMeasured = false;

// cut is expected to be true where a requested scale had to be lowered. An automatic scale that is
// lowered leaves it false: 288 dpi at 1920 x 1080 means 3, becomes 2, and is not reported.
struct Case {
    const char* what;
    int requested;
    DisplayFacts facts;
    int scale;
    bool cut;
};

// A dpi of 0 stands for a display that tells none; the last field marks it as not Wayland's.
DisplayFacts X(int w, int h, float dpi = 0, bool says = kMeasured) { return DisplayFacts{w, h, dpi, says, false}; }
DisplayFacts Wayland(int w, int h) { return DisplayFacts{w, h, 0, false, true}; }

// The minimum screen is the old desktop's 640 x 480.
TEST(DisplayScale, AutoFollowsTheDesktopsDpiElseTheDisplaysRowsAndARequestIsCutToFit) {
    // The limit is how many whole 640 x 480 screens fit both ways. 1920 x 1080 holds 3 across and
    // 2 down, so a request for 3 becomes 2; 3840 x 2160 holds 6 and 4, so 8 becomes 4. At 600 x
    // 400 none fits, yet the scale stays at 1. A size of 0 x 0 sets no limit, so 3 stands.
    const Case cases[] = {
        {"1080p, Xft.dpi 96", kScaleAuto, X(1920, 1080, 96, kDesktopSays), 1, false},
        {"4K, Xft.dpi 192", kScaleAuto, X(3840, 2160, 192, kDesktopSays), 2, false},
        {"4K, the desktop says 96: its choice", kScaleAuto, X(3840, 2160, 96, kDesktopSays), 1, false},
        {"4K, Xft.dpi 144 rounds to 2", kScaleAuto, X(3840, 2160, 144, kDesktopSays), 2, false},
        {"4K, no dpi at all", kScaleAuto, X(3840, 2160), 2, false},
        {"4K, Xorg's made-up 96", kScaleAuto, X(3840, 2160, 96), 2, false},
        {"4K, Xvfb's made-up 100", kScaleAuto, X(3840, 2160, 100), 2, false},
        {"4K, a 27-inch monitor's measured 163", kScaleAuto, X(3840, 2160, 163), 2, false},
        {"1920x1200, measured 192 (Xvfb -dpi 192)", kScaleAuto, X(1920, 1200, 192), 2, false},
        {"1440p, no dpi", kScaleAuto, X(2560, 1440), 1, false},
        {"1080p, no dpi", kScaleAuto, X(1920, 1080), 1, false},
        {"5K, no dpi", kScaleAuto, X(5120, 2880), 2, false},
        {"8K, no dpi", kScaleAuto, X(7680, 4320), 4, false},
        {"8K, Xft.dpi 768: within the cap", kScaleAuto, X(7680, 4320, 768, kDesktopSays), 8, false},
        {"1080p, Xft.dpi 288: cut to fit, quietly", kScaleAuto, X(1920, 1080, 288, kDesktopSays), 2, false},
        {"720p, no dpi", kScaleAuto, X(1280, 720), 1, false},
        {"a size nobody tells", kScaleAuto, X(0, 0), 1, false},
        {"Wayland 4K: the compositor scales", kScaleAuto, Wayland(3840, 2160), 1, false},
        {"Wayland, a scale asked for", 2, Wayland(3840, 2160), 2, false},
        {"1080p, 1 asked for", 1, X(1920, 1080), 1, false},
        {"4K, 1 asked for", 1, X(3840, 2160), 1, false},
        {"1080p, 3 asked for: cut to 2", 3, X(1920, 1080), 2, true},
        {"4K, 8 asked for: cut to 4", 8, X(3840, 2160), 4, true},
        {"4K, 4 asked for", 4, X(3840, 2160), 4, false},
        {"a display smaller than the screen, 2 asked for", 2, X(600, 400), 1, true},
        {"a size nobody tells, 3 asked for", 3, X(0, 0), 3, false},
    };
    for (const Case& c : cases) {
        const plat::backend::ScaleChoice choice = ChooseDisplayScale(c.requested, c.facts, 640, 480);
        // The expectations don't stop the loop, so one run shows each failing row, named by its
        // label.
        EXPECT_EQ(choice.scale, c.scale) << c.what;
        EXPECT_EQ(choice.cut, c.cut) << c.what;
    }
}

TEST(DisplayScale, ACutIsSaidOnceInARun) {
    const DisplayFacts facts = X(1920, 1080);
    const plat::backend::ScaleChoice choice = ChooseDisplayScale(3, facts, 640, 480);
    // Capture starts after the choice is made, so the text compared below comes from the two
    // SayScaleCut calls alone.
    testing::internal::CaptureStderr();
    plat::backend::SayScaleCut(3, choice, facts, 640, 480);
    plat::backend::SayScaleCut(3, choice, facts, 640, 480);
    const std::string said = testing::internal::GetCapturedStderr();
    // Comparing the whole text, not a part of it, is what makes a second notice fail the test.
    EXPECT_EQ(said, "tessaly: TESSALY_SCALE=3 is more than a 1920x1080 display takes with a 640x480 screen; using 2\n");
}

}  // namespace
