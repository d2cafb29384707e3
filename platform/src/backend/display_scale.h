// display_scale.h - how many host pixels one pixel of the system's screen
// takes on a real display, so that the old desktop stays readable on a
// screen of many dots per inch.  Always a whole number: every pixel of the
// system's screen becomes a square of host pixels, as sharp as it was.
#pragma once

#include <string>

namespace plat::backend {

inline constexpr int kScaleAuto = 0;   // from the display's dots per inch
inline constexpr int kLargestScale = 8;

// TESSALY_SCALE: a whole number from 1 to kLargestScale, or "auto" (also
// the empty text).  False for anything else.
bool ParseDisplayScale(const std::string& text, int* scale);

// What the host tells of the display the screen goes on.
struct DisplayFacts {
    int width = 0, height = 0;    // in host pixels; 0 when unknown
    float dpi = 0;                // dots per inch; 0 when nothing tells
    bool desktopSaysDpi = false;  // dpi is the desktop's own choice (X's Xft.dpi),
                                  // not a size measured or made up by the server
    bool wayland = false;         // the compositor scales the window for its output
};

struct ScaleChoice {
    int scale = 1;
    bool cut = false;             // a requested scale was more than the display takes
};

// The scale to use: the requested one, or for kScaleAuto
//   - 1 on Wayland, whose compositor scales the window itself;
//   - one per 96 dpi, rounded, of the dpi the desktop states, or of a
//     measured dpi other than the X servers' own defaults (96, 100);
//   - else, as the big desktops do, one per 1080 rows of the display
//     (a display 2160 rows high or more gets 2);
// in every case no larger than leaves the system a screen of minW x minH,
// so that its dialogs still fit, and at least 1.
ScaleChoice ChooseDisplayScale(int requested, const DisplayFacts& facts, int minW, int minH);

// Says on stderr, once in a run, that a requested scale was cut.
void SayScaleCut(int requested, const ScaleChoice& choice, const DisplayFacts& facts, int minW, int minH);

}  // namespace plat::backend
