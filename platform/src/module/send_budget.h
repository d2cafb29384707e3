// send_budget.h - how much a started module may send its saver, per frame
// of the saver's clock.
//
// What one frame of a module can need is bounded: a few requests (its
// window's state, the clock, its wait, its end) and at most every pixel of
// its window filled once and copied once, in as many messages as the worst
// encoding of them takes.  A module that sends more than that does nothing a person could
// see; it only keeps the saver answering it instead of the user.  The
// allowance builds up with the saver's clock, to a few frames' worth, so
// that a start or a late frame fits; once a module has spent it, it is
// over budget.
#pragma once

#include <cstdint>

#include "../internal/frame.h"

namespace plat::module {

// Requests one frame may need besides its pixels (the sample module sends
// a handful: ten times that and more).
inline constexpr uint64_t kRequestsPerFrame = 128;
// Frames of allowance a module may save up.
inline constexpr uint64_t kBurstFrames = 8;

class SendBudget {
public:
    // Charges one message that carries `pixels` pixels, sent at clock time
    // now by a module whose window holds windowPixels pixels.  False when
    // the module has sent more than its frames allow.
    bool Charge(uint32_t now, uint64_t pixels, uint64_t windowPixels);

private:
    void Refill(uint32_t now, uint64_t messagesPerFrame, uint64_t pixelsPerFrame);

    bool started_ = false;
    uint32_t last_ = 0;
    // What is left, in frame-milliseconds: one message costs kFrameMs, and
    // each millisecond of the clock gives back one frame's allowance.
    int64_t messages_ = 0;
    int64_t pixels_ = 0;
};

}  // namespace plat::module
