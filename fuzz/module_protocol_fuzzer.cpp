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

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "module protocol: %s\n", what);
    std::abort();
}

void CheckPixels(std::span<const uint8_t> m) {
    std::vector<PixelsBlock> blocks;
    std::vector<uint32_t> pixels;
    if (!ParsePixels(m, blocks, pixels)) return;
    Check(!blocks.empty(), "a Pixels message without blocks was accepted");
    Check(pixels.size() <= kMaxPixelsPerMessage, "more pixels than a message may carry");
    for (const PixelsBlock& b : blocks)
        Check(b.offset + size_t(b.width) * b.height <= pixels.size(), "a block reaches past its pixels");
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
        Check(again && again->hwnd == h->hwnd && again->commandLine == h->commandLine &&
                  again->windowsDir == h->windowsDir && again->root == h->root,
              "Hello round trip");
    }
    for (Type t : {Type::Time, Type::Wake, Type::Ping, Type::Pong})
        if (auto v = ParseU32(t, m)) Check(ParseU32(t, EncodeU32(t, *v)) == v, "u32 round trip");
    ParseWindowState(m);
    ParseFlag(Type::PostResult, m);
    ParseGetTime(m);
    ParseYield(m);
    CheckPixels(m);
    return 0;
}
