// module_protocol_fuzzer.cpp - any bytes as a message on a module's channel.
//
// The saver reads what a started module sends it; a module may be broken or
// hostile, so every reader must stay inside the message, refuse what does
// not add up, and hand back what re-encodes to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/src/module/protocol.h"

using namespace plat::module;

namespace {

// Aborting, rather than returning an error, is what makes the fuzzer record the input as a
// failure, with the text on stderr telling which rule broke.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "module protocol: %s\n", what);
    std::abort();
}

// Damage is read against a surface of a size taken from the message's
// first bytes, so that small and large surfaces are both tried.
void CheckDamage(std::span<const uint8_t> m) {
    // Each side runs from 1 to 16321 pixels: a byte of 0 gives 1, a byte of 10 gives 641. The same
    // bytes stay part of the message being parsed, and a message too short to hold one falls back
    // to 640 or 480 for that side.
    const int width = m.size() > 4 ? 1 + m[4] * 64 : 640, height = m.size() > 5 ? 1 + m[5] * 64 : 480;
    std::vector<Box> boxes;
    auto hwnd = ParseDamage(m, width, height, boxes);
    if (!hwnd) return;
    Check(!boxes.empty() && boxes.size() <= kMaxDamageBoxes, "a Damage message of no or too many boxes");
    for (const Box& b : boxes)
        Check(b.left >= 0 && b.top >= 0 && b.left < b.right && b.top < b.bottom && b.right <= width &&
                  b.bottom <= height,
              "a damage box outside its surface was accepted");
    std::vector<Box> again;
    // The left operand must run first, since it fills the second list whose size is then compared.
    // Only the handle and the number of boxes are compared, not the coordinates.
    Check(ParseDamage(EncodeDamage(*hwnd, boxes), width, height, again) == hwnd && again.size() == boxes.size(),
          "Damage round trip");
}

// Fills likewise, and their colours are pixels of the saver's kind.
void CheckFills(std::span<const uint8_t> m) {
    const int width = m.size() > 4 ? 1 + m[4] * 64 : 640, height = m.size() > 5 ? 1 + m[5] * 64 : 480;
    std::vector<FillBox> fills;
    auto hwnd = ParseFills(m, width, height, fills);
    if (!hwnd) return;
    Check(!fills.empty() && fills.size() <= kMaxFillBoxes, "a Fills message of no or too many fills");
    for (const FillBox& f : fills) {
        const Box& b = f.box;
        // Right and bottom are exclusive: on a surface 65 wide a box may end at 65 but must start
        // at 64 or less, and a box without area fails.
        Check(b.left >= 0 && b.top >= 0 && b.left < b.right && b.top < b.bottom && b.right <= width &&
                  b.bottom <= height,
              "a fill outside its surface was accepted");
        Check(f.pixel <= 0xFFFFFF, "a fill colour with bits above the colour's was accepted");
    }
    std::vector<FillBox> again;
    // The size comparison guards the calls to back(): the first list is known not to be empty by
    // now, so an equal size means the second has a last element too. Of the colours, only the last
    // fill's is compared.
    Check(ParseFills(EncodeFills(*hwnd, fills), width, height, again) == hwnd && again.size() == fills.size() &&
              again.back().pixel == fills.back().pixel,
          "Fills round trip");
}

void CheckSurfaceOffer(std::span<const uint8_t> m) {
    auto o = ParseSurfaceOffer(m);
    if (!o) return;
    Check(o->width > 0 && o->height > 0 && o->width <= kMaxSurfaceSide && o->height <= kMaxSurfaceSide,
          "a surface of a size not allowed was accepted");
    // The second parse may refuse the encoded message, so its result is tested before any field is
    // read; a refusal fails the round trip.
    auto again = ParseSurfaceOffer(EncodeSurfaceOffer(*o));
    Check(again && again->hwnd == o->hwnd && again->width == o->width && again->height == o->height,
          "SurfaceOffer round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> m(data, size);
    if (!TypeOf(m)) return 0;

    if (auto q = ParseQueryWindow(m)) Check(ParseQueryWindow(EncodeQueryWindow(*q)) == q, "QueryWindow round trip");
    if (auto p = ParsePost(m)) {
        auto again = ParsePost(EncodePost(*p));
        Check(again && again->hwnd == p->hwnd && again->message == p->message && again->wParam == p->wParam &&
                  again->lParam == p->lParam,
              "Post round trip");
    }
    if (auto w = ParseWait(m)) {
        auto again = ParseWait(EncodeWait(*w));
        Check(again && again->forever == w->forever && (w->forever || again->time == w->time), "WaitUntil round trip");
    }
    if (auto h = ParseHello(m)) {
        auto again = ParseHello(EncodeHello(*h));
        Check(again && again->hwnd == h->hwnd && again->clockOrigin == h->clockOrigin &&
                  again->commandLine == h->commandLine &&
                  again->root == h->root,
              "Hello round trip");
    }
    if (auto w = ParseWake(m)) {
        auto again = ParseWake(EncodeWake(*w));
        Check(again && again->now == w->now && again->heldUntil == w->heldUntil &&
                  again->window.exists == w->window.exists && again->window.visible == w->window.visible,
              "Wake round trip");
    }
    for (Type t : {Type::Time, Type::Ping, Type::Pong})
        if (auto v = ParseU32(t, m)) Check(ParseU32(t, EncodeU32(t, *v)) == v, "u32 round trip");
    ParseWindowState(m);
    ParseFlag(Type::PostResult, m);
    ParseFlag(Type::SurfaceResult, m);
    ParseGetTime(m);
    ParseYield(m);
    CheckDamage(m);
    CheckFills(m);
    CheckSurfaceOffer(m);
    return 0;
}
