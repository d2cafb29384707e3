// frame.h - the platform's frame: a display is presented at most this often
// (about 60 Hz), and what a started module may send its saver is counted
// in these frames of the saver's clock.
#pragma once

namespace plat {

inline constexpr int kFrameMs = 16;

}  // namespace plat
