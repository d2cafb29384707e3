// protocol.cpp - encoding and checked decoding of the module channel's messages.
#include "protocol.h"

#include <algorithm>
#include <cstring>

namespace plat::module {
namespace {

bool KnownType(uint16_t t) {
    switch (Type(t)) {
    case Type::Hello: case Type::WindowState: case Type::PostResult: case Type::Time:
    case Type::Wake: case Type::Ping: case Type::QueryWindow: case Type::Pixels:
    case Type::Post: case Type::GetTime: case Type::WaitUntil: case Type::Pong: case Type::Yield:
        return true;
    }
    return false;
}

// A reader positioned after the header of a message of the expected type,
// or one that is already failed.
Reader Expect(Type type, std::span<const uint8_t> m) {
    Reader r(m);
    if (r.type() != type) r.bytes(m.size() + 1);    // fail it
    return r;
}

}  // namespace

Writer::Writer(Type type) { u16(uint16_t(type)).u16(0); }

Writer& Writer::u8(uint8_t v) { data_.push_back(v); return *this; }
Writer& Writer::u16(uint16_t v) {
    data_.push_back(uint8_t(v));
    data_.push_back(uint8_t(v >> 8));
    return *this;
}
Writer& Writer::set16(size_t at, uint16_t v) {
    data_.at(at) = uint8_t(v);
    data_.at(at + 1) = uint8_t(v >> 8);
    return *this;
}
Writer& Writer::u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
Writer& Writer::text(const std::string& s) {
    size_t n = s.size() < kMaxText ? s.size() : kMaxText;
    u16(uint16_t(n));
    return bytes(s.data(), n);
}
Writer& Writer::box(const Box& b) { return i16(b.left).i16(b.top).i16(b.right).i16(b.bottom); }
Writer& Writer::bytes(const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
    return *this;
}

Reader::Reader(std::span<const uint8_t> message) : data_(message) {
    if (message.size() < kHeaderSize || message.size() > kMaxMessage) {
        ok_ = false;
        return;
    }
    uint16_t t = u16();
    uint16_t reserved = u16();
    if (reserved == 0 && KnownType(t)) type_ = Type(t);
}

uint8_t Reader::u8() {
    auto b = bytes(1);
    return b.empty() ? 0 : b[0];
}
uint16_t Reader::u16() {
    auto b = bytes(2);
    return b.empty() ? 0 : uint16_t(b[0] | (b[1] << 8));
}
uint32_t Reader::u32() {
    uint32_t lo = u16();
    uint32_t hi = u16();
    return lo | (hi << 16);
}
std::string Reader::text() {
    uint16_t n = u16();
    if (n > kMaxText) {
        ok_ = false;
        return {};
    }
    auto b = bytes(n);
    return std::string(b.begin(), b.end());
}
Box Reader::box() {
    Box b;
    b.left = i16();
    b.top = i16();
    b.right = i16();
    b.bottom = i16();
    return b;
}
std::span<const uint8_t> Reader::bytes(size_t size) {
    if (!ok_ || size > data_.size() - pos_) {
        ok_ = false;
        return {};
    }
    auto out = data_.subspan(pos_, size);
    pos_ += size;
    return out;
}

std::optional<Type> TypeOf(std::span<const uint8_t> m) { return Reader(m).type(); }

std::vector<uint8_t> EncodeHello(const Hello& h) {
    Writer w(Type::Hello);
    w.u16(h.version).u16(h.hwnd).i16(h.show).u16(h.screenWidth).u16(h.screenHeight).u32(h.now).u8(h.realClock);
    w.text(h.commandLine).text(h.windowsDir).text(h.root);
    return w.data();
}

std::optional<Hello> ParseHello(std::span<const uint8_t> m) {
    Reader r = Expect(Type::Hello, m);
    Hello h;
    h.version = r.u16();
    h.hwnd = r.u16();
    h.show = r.i16();
    h.screenWidth = r.u16();
    h.screenHeight = r.u16();
    h.now = r.u32();
    uint8_t real = r.u8();
    h.commandLine = r.text();
    h.windowsDir = r.text();
    h.root = r.text();
    if (!r.done() || h.version != kProtocolVersion || real > 1) return std::nullopt;
    h.realClock = real == 1;
    return h;
}

std::vector<uint8_t> EncodeWindowState(const WindowState& s) {
    Writer w(Type::WindowState);
    w.u8(s.exists).u8(s.visible).box(s.window).box(s.client);
    return w.data();
}

std::optional<WindowState> ParseWindowState(std::span<const uint8_t> m) {
    Reader r = Expect(Type::WindowState, m);
    WindowState s;
    uint8_t exists = r.u8();
    uint8_t visible = r.u8();
    s.window = r.box();
    s.client = r.box();
    if (!r.done() || exists > 1 || visible > 1) return std::nullopt;
    s.exists = exists;
    s.visible = visible;
    return s;
}

std::vector<uint8_t> EncodeU32(Type type, uint32_t value) { return Writer(type).u32(value).data(); }

std::optional<uint32_t> ParseU32(Type type, std::span<const uint8_t> m) {
    Reader r = Expect(type, m);
    uint32_t v = r.u32();
    if (!r.done()) return std::nullopt;
    return v;
}

std::vector<uint8_t> EncodeFlag(Type type, bool value) { return Writer(type).u8(value).data(); }

std::optional<bool> ParseFlag(Type type, std::span<const uint8_t> m) {
    Reader r = Expect(type, m);
    uint8_t v = r.u8();
    if (!r.done() || v > 1) return std::nullopt;
    return v == 1;
}

std::vector<uint8_t> EncodeQueryWindow(uint16_t hwnd) { return Writer(Type::QueryWindow).u16(hwnd).data(); }

std::optional<uint16_t> ParseQueryWindow(std::span<const uint8_t> m) {
    Reader r = Expect(Type::QueryWindow, m);
    uint16_t h = r.u16();
    if (!r.done()) return std::nullopt;
    return h;
}

std::vector<uint8_t> EncodePost(const PostRequest& p) {
    return Writer(Type::Post).u16(p.hwnd).u16(p.message).u16(p.wParam).i32(p.lParam).data();
}

std::optional<PostRequest> ParsePost(std::span<const uint8_t> m) {
    Reader r = Expect(Type::Post, m);
    PostRequest p;
    p.hwnd = r.u16();
    p.message = r.u16();
    p.wParam = r.u16();
    p.lParam = r.i32();
    if (!r.done()) return std::nullopt;
    return p;
}

std::vector<uint8_t> EncodeWait(const WaitRequest& w) {
    return Writer(Type::WaitUntil).u8(w.forever).u32(w.time).data();
}

std::optional<WaitRequest> ParseWait(std::span<const uint8_t> m) {
    Reader r = Expect(Type::WaitUntil, m);
    WaitRequest w;
    uint8_t forever = r.u8();
    w.time = r.u32();
    if (!r.done() || forever > 1) return std::nullopt;
    w.forever = forever;
    return w;
}

std::vector<uint8_t> EncodeGetTime() { return Writer(Type::GetTime).data(); }

bool ParseGetTime(std::span<const uint8_t> m) { return Expect(Type::GetTime, m).done(); }

std::vector<uint8_t> EncodeYield() { return Writer(Type::Yield).data(); }

bool ParseYield(std::span<const uint8_t> m) { return Expect(Type::Yield, m).done(); }

void AppendRuns(Writer& w, const uint32_t* pixels, size_t count) {
    uint8_t run[kRunSize];
    size_t i = 0;
    while (i < count) {
        uint32_t p = pixels[i] & 0xFFFFFF;
        size_t n = 1;
        while (i + n < count && n < 0xFFFF && (pixels[i + n] & 0xFFFFFF) == p) n++;
        run[0] = uint8_t(n);
        run[1] = uint8_t(n >> 8);
        run[2] = uint8_t(p);
        run[3] = uint8_t(p >> 8);
        run[4] = uint8_t(p >> 16);
        run[5] = 0;
        w.bytes(run, sizeof run);
        i += n;
    }
}

std::vector<uint8_t> EncodePixels(const PixelsHeader& h, std::span<const uint32_t> pixels) {
    Writer w(Type::Pixels);
    w.u16(h.hwnd).i16(h.x).i16(h.y).u16(h.width).u16(h.height);
    AppendRuns(w, pixels.data(), pixels.size());
    return w.data();
}

std::optional<uint16_t> ParsePixels(std::span<const uint8_t> m, std::vector<PixelsBlock>& blocks,
                                    std::vector<uint32_t>& pixels) {
    Reader r = Expect(Type::Pixels, m);
    uint16_t hwnd = r.u16();
    blocks.clear();
    pixels.clear();
    if (!r.ok()) return std::nullopt;
    while (r.remaining() > 0) {
        PixelsBlock b;
        b.x = r.i16();
        b.y = r.i16();
        b.width = r.u16();
        b.height = r.u16();
        size_t count = size_t(b.width) * b.height;
        if (!r.ok() || count == 0 || count > kMaxPixelsPerMessage - pixels.size()) return std::nullopt;
        b.offset = pixels.size();
        pixels.resize(b.offset + count);
        size_t filled = 0;
        while (filled < count) {
            auto run = r.bytes(kRunSize);
            if (run.empty()) return std::nullopt;
            size_t n = size_t(run[0]) | size_t(run[1]) << 8;
            // The top byte carries nothing on the screen: it is dropped, not trusted.
            uint32_t p = uint32_t(run[2]) | uint32_t(run[3]) << 8 | uint32_t(run[4]) << 16;
            if (n == 0 || n > count - filled) return std::nullopt;
            std::fill_n(pixels.data() + b.offset + filled, n, p);
            filled += n;
        }
        blocks.push_back(b);
    }
    if (blocks.empty()) return std::nullopt;
    return hwnd;
}

}  // namespace plat::module
