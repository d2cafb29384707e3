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

// The scale to use on a host display of hostW x hostH pixels at dpi dots
// per inch (0 when unknown): the requested one, or for kScaleAuto one per
// 96 dpi, rounded; in both cases no larger than leaves the system a screen
// of minW x minH, so that its dialogs still fit.  At least 1.
int ChooseDisplayScale(int requested, float dpi, int hostW, int hostH, int minW, int minH);

}  // namespace plat::backend
