// protocol.cpp - encoding and checked decoding of the module channel's messages.
#include "protocol.h"


namespace plat::module {
namespace {

// Type has a fixed 16-bit base, so casting an arbitrary number is well defined, and one that
// matches no case (0 or 17, say) falls through to false. A new message type has to be listed here
// too, or Reader leaves its type empty and its parser rejects it.
bool KnownType(uint16_t t) {
    switch (Type(t)) {
    case Type::Hello: case Type::WindowState: case Type::PostResult: case Type::Time:
    case Type::Wake: case Type::Ping: case Type::SurfaceResult: case Type::QueryWindow:
    case Type::Post: case Type::GetTime: case Type::WaitUntil: case Type::Pong: case Type::Yield:
    case Type::SurfaceOffer: case Type::Damage: case Type::Fills:
        return true;
    }
    return false;
}

// A reader positioned after the header of a message of the expected type,
// or one that is already failed.
Reader Expect(Type type, std::span<const uint8_t> m) {
    Reader r(m);
    // Asking for one byte more than the whole message can't succeed, so ok_ drops for good: later
    // reads give zeros and done() stays false. An empty type also differs from the expected one
    // and ends up here.
    if (r.type() != type) r.bytes(m.size() + 1);    // fail it
    return r;
}

}  // namespace

// These four bytes are the header that Reader's constructor consumes; the second word must stay
// zero.
Writer::Writer(Type type) { u16(uint16_t(type)).u16(0); }

Writer& Writer::u8(uint8_t v) { data_.push_back(v); return *this; }
Writer& Writer::u16(uint16_t v) {
    // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
    data_.push_back(uint8_t(v));
    data_.push_back(uint8_t(v >> 8));
    return *this;
}
Writer& Writer::u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
Writer& Writer::text(const std::string& s) {
    // The cut keeps the length within 16 bits and within what Reader::text accepts; the tail of a
    // longer text is dropped silently.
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
    // Checked before any read. A message of the wrong size gets no type and is failed from the
    // start.
    if (message.size() < kHeaderSize || message.size() > kMaxMessage) {
        ok_ = false;
        return;
    }
    uint16_t t = u16();
    uint16_t reserved = u16();
    // A bad header leaves ok_ true and only type_ empty; Expect is what turns that into a failed
    // reader.
    if (reserved == 0 && KnownType(t)) type_ = Type(t);
}

uint8_t Reader::u8() {
    // A failed read yields 0, so a parser can read all its fields in a row and check done() once
    // at the end.
    auto b = bytes(1);
    return b.empty() ? 0 : b[0];
}
uint16_t Reader::u16() {
    auto b = bytes(2);
    return b.empty() ? 0 : uint16_t(b[0] | (b[1] << 8));
}
uint32_t Reader::u32() {
    // Two statements fix the order of the reads; within a single expression the compiler could
    // take the high half first.
    uint32_t lo = u16();
    uint32_t hi = u16();
    return lo | (hi << 16);
}
uint64_t Reader::u64() {
    uint64_t lo = u32();
    uint64_t hi = u32();
    return lo | (hi << 32);
}
std::string Reader::text() {
    uint16_t n = u16();
    // An overlong length fails the reader even when that many bytes are present.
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
    // pos_ never passes data_.size(), so the subtraction can't wrap, whereas pos_ + size could
    // overflow. An empty result is also what a successful read of 0 bytes returns; ok() tells the
    // two apart.
    if (!ok_ || size > data_.size() - pos_) {
        ok_ = false;
        return {};
    }
    // A view into the caller's message, not a copy: it is valid only as long as that buffer.
    auto out = data_.subspan(pos_, size);
    pos_ += size;
    return out;
}

// Judges the size limits and header only; the body may still be malformed.
std::optional<Type> TypeOf(std::span<const uint8_t> m) { return Reader(m).type(); }

std::vector<uint8_t> EncodeHello(const Hello& h) {
    Writer w(Type::Hello);
    // The order and widths must match ParseHello's reads; a change on one side needs the other,
    // and a new kProtocolVersion.
    w.u16(h.version).u16(h.hwnd).i16(h.show).u16(h.screenWidth).u16(h.screenHeight).u32(h.now).u8(h.realClock).u64(h.clockOrigin);
    w.text(h.commandLine).text(h.root);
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
    h.clockOrigin = r.u64();
    h.commandLine = r.text();
    h.root = r.text();
    // done() also refuses trailing bytes.
    if (!r.done() || h.version != kProtocolVersion || real > 1) return std::nullopt;
    h.realClock = real == 1;
    return h;
}

namespace {

Writer& WriteWindowState(Writer& w, const WindowState& s) {
    // 18 bytes: two flags and two boxes of four 16-bit numbers.
    return w.u8(s.exists).u8(s.visible).box(s.window).box(s.client);
}

// The window's state, the last field of its message; nothing when the
// message does not end with it.
std::optional<WindowState> ReadWindowState(Reader& r) {
    WindowState s;
    uint8_t exists = r.u8();
    uint8_t visible = r.u8();
    s.window = r.box();
    s.client = r.box();
    // The flags stay bytes until here, since a bool would turn a malformed 2 into true.
    if (!r.done() || exists > 1 || visible > 1) return std::nullopt;
    s.exists = exists;
    s.visible = visible;
    return s;
}

}  // namespace

std::vector<uint8_t> EncodeWindowState(const WindowState& s) {
    Writer w(Type::WindowState);
    return WriteWindowState(w, s).data();
}

std::optional<WindowState> ParseWindowState(std::span<const uint8_t> m) {
    Reader r = Expect(Type::WindowState, m);
    return ReadWindowState(r);
}

std::vector<uint8_t> EncodeWake(const Wake& wake) {
    Writer w(Type::Wake);
    // The signed time travels as its 64-bit pattern, and ParseWake casts it back unchanged.
    w.u32(wake.now).u64(uint64_t(wake.heldUntil));
    return WriteWindowState(w, wake.window).data();
}

std::optional<Wake> ParseWake(std::span<const uint8_t> m) {
    Reader r = Expect(Type::Wake, m);
    Wake wake;
    wake.now = r.u32();
    wake.heldUntil = int64_t(r.u64());
    // Its done() check covers the two reads above as well, so they need none of their own.
    auto window = ReadWindowState(r);
    if (!window) return std::nullopt;
    wake.window = *window;
    return wake;
}

// data() refers into the temporary Writer, but the returned vector is copied from it before the
// temporary is destroyed.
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
    // time is written even when forever is set, so the layout is fixed.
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

// There is no body, so done() holds only for a bare header of the right type.
bool ParseGetTime(std::span<const uint8_t> m) { return Expect(Type::GetTime, m).done(); }

std::vector<uint8_t> EncodeYield() { return Writer(Type::Yield).data(); }

bool ParseYield(std::span<const uint8_t> m) { return Expect(Type::Yield, m).done(); }

std::vector<uint8_t> EncodeSurfaceOffer(const SurfaceOffer& o) {
    return Writer(Type::SurfaceOffer).u16(o.hwnd).u16(o.width).u16(o.height).data();
}

std::optional<SurfaceOffer> ParseSurfaceOffer(std::span<const uint8_t> m) {
    Reader r = Expect(Type::SurfaceOffer, m);
    SurfaceOffer o;
    o.hwnd = r.u16();
    o.width = r.u16();
    o.height = r.u16();
    // Both limits are inclusive: 16384 x 16384 passes, a zero side does not.
    if (!r.done() || o.width == 0 || o.height == 0 || o.width > kMaxSurfaceSide || o.height > kMaxSurfaceSide)
        return std::nullopt;
    return o;
}

std::vector<uint8_t> EncodeDamage(uint16_t hwnd, std::span<const Box> boxes) {
    Writer w(Type::Damage);
    // The count isn't checked here; the caller must pass 1 to kMaxDamageBoxes boxes. The full 4096
    // take 8 + 4096 * 8 = 32776 bytes, within kMaxMessage.
    w.u16(hwnd).u16(uint16_t(boxes.size()));
    for (const Box& b : boxes) w.box(b);
    return w.data();
}

namespace {

// A box that is not empty and lies inside [0, width) x [0, height).
bool InsideSurface(const Box& b, int width, int height) {
    // Right and bottom are exclusive, so right == width is allowed: at width 640, 0 to 640 passes,
    // while 640 to 641 and the empty 10 to 10 fail.
    return b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height && b.left < b.right &&
           b.top < b.bottom;
}

// The head of a list message (hwnd, count): the count, when it is 1 to max
// and exactly that many items of itemBytes follow; 0 otherwise.
uint16_t ListCount(Reader& r, size_t max, size_t itemBytes) {
    const uint16_t count = r.u16();
    // The length must match exactly: a count of 2 with 8-byte items needs 16 bytes left, no more
    // and no fewer.
    if (!r.ok() || count == 0 || count > max || r.remaining() != size_t(count) * itemBytes) return 0;
    return count;
}

}  // namespace

std::optional<uint16_t> ParseDamage(std::span<const uint8_t> m, int width, int height, std::vector<Box>& boxes) {
    Reader r = Expect(Type::Damage, m);
    uint16_t hwnd = r.u16();
    const uint16_t count = ListCount(r, kMaxDamageBoxes, 8);
    // Cleared before the count is judged, so no boxes of an earlier message survive. A bad box
    // midway leaves those before it in the vector, so use it only when a handle is returned.
    boxes.clear();
    if (count == 0) return std::nullopt;
    for (uint16_t i = 0; i < count; i++) {
        Box b = r.box();
        if (!InsideSurface(b, width, height)) return std::nullopt;
        boxes.push_back(b);
    }
    if (!r.done()) return std::nullopt;
    return hwnd;
}

std::vector<uint8_t> EncodeFills(uint16_t hwnd, std::span<const FillBox> fills) {
    Writer w(Type::Fills);
    w.u16(hwnd).u16(uint16_t(fills.size()));
    // The fills keep their drawing order, since a later one may cover an earlier one.
    for (const FillBox& f : fills) w.box(f.box).u32(f.pixel);
    return w.data();
}

std::optional<uint16_t> ParseFills(std::span<const uint8_t> m, int width, int height, std::vector<FillBox>& fills) {
    Reader r = Expect(Type::Fills, m);
    uint16_t hwnd = r.u16();
    // 12 bytes an item: 8 for the box, 4 for the colour.
    const uint16_t count = ListCount(r, kMaxFillBoxes, 12);
    fills.clear();
    if (count == 0) return std::nullopt;
    for (uint16_t i = 0; i < count; i++) {
        FillBox f;
        f.box = r.box();
        f.pixel = r.u32();
        // The colour's top byte must be zero, so 0x01000000 rejects the whole message.
        if (!InsideSurface(f.box, width, height) || f.pixel > 0xFFFFFF) return std::nullopt;
        fills.push_back(f);
    }
    if (!r.done()) return std::nullopt;
    return hwnd;
}

}  // namespace plat::module
