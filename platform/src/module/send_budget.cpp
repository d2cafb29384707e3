// send_budget.cpp - the per-frame allowance of what a module sends.
#include "send_budget.h"

#include <algorithm>

#include "../internal/damage.h"
#include "protocol.h"

namespace plat::module {
namespace {

// Drawing messages a frame takes at worst: as many rectangles and fills as
// a module's damage region keeps before it merges them, as many as a
// message holds.
constexpr uint64_t kDamageMessagesPerFrame = DamageRegion::kMaxBoxes / kMaxDamageBoxes + 1 +
                                             DamageRegion::kMaxFills / kMaxFillBoxes + 1;
// A frame may fill each pixel of its window once and copy it once: a
// module's region keeps its fills within the window's area.
constexpr uint64_t kPixelPassesPerFrame = 2;

}  // namespace

void SendBudget::Refill(uint32_t now, uint64_t messagesPerFrame, uint64_t pixelsPerFrame) {
    const int64_t messageCap = int64_t(kBurstFrames * messagesPerFrame * kFrameMs);
    const int64_t pixelCap = int64_t(kBurstFrames * pixelsPerFrame * kFrameMs);
    if (!started_) {
        started_ = true;
        last_ = now;
        messages_ = messageCap;
        pixels_ = pixelCap;
        return;
    }
    // The clock never goes back; a jump gives no more than the cap.
    const int32_t elapsed = int32_t(now - last_);
    if (elapsed > 0) {
        last_ = now;
        const int64_t ms = std::min<int64_t>(elapsed, int64_t(kBurstFrames * kFrameMs));
        messages_ = std::min(messageCap, messages_ + ms * int64_t(messagesPerFrame));
        pixels_ = std::min(pixelCap, pixels_ + ms * int64_t(pixelsPerFrame));
    }
}

bool SendBudget::Charge(uint32_t now, uint64_t pixels, uint64_t windowPixels) {
    Refill(now, kRequestsPerFrame + kDamageMessagesPerFrame, kPixelPassesPerFrame * windowPixels);
    messages_ -= int64_t(kFrameMs);
    pixels_ -= int64_t(pixels * kFrameMs);
    return messages_ >= 0 && pixels_ >= 0;
}

}  // namespace plat::module
