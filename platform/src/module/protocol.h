// protocol.h - what the saver and a module it started say to each other.
//
// A started module holds one end of a private socket pair (SOCK_SEQPACKET:
// every send is one whole message).  The saver speaks first with a Hello;
// after that the module asks and the saver answers, one request at a time,
// except that the saver may ping a module at any moment and the module
// answers pings wherever it reads its channel.
//
// Pictures do not travel on the channel: the module draws into a surface
// of shared memory (a sealed memfd it offers once, with SurfaceOffer, and
// again when its window's size changes) that the saver maps read-only, and
// sends only the list of rectangles it changed (Damage).
//
// Every message starts with a 4-byte header: the message type (16 bits) and
// a zero word.  Numbers are little-endian, of the widths given below.  A
// message that is too short, too long, of an unknown type, or whose fields
// do not agree with its length is malformed; the saver then cuts the
// module off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../internal/rect.h"

namespace plat::module {

inline constexpr uint16_t kProtocolVersion = 5;
// The largest message either side sends or accepts.
inline constexpr size_t kMaxMessage = 64 * 1024;
inline constexpr size_t kHeaderSize = 4;
// The rectangles of one Damage message at most (a module with more sends
// several messages, or merges them).
inline constexpr size_t kMaxDamageBoxes = 4096;
// The fills of one Fills message at most.
inline constexpr size_t kMaxFillBoxes = 4096;
// The largest shared surface either side makes or maps, per side.
inline constexpr uint16_t kMaxSurfaceSide = 16384;
// Texts of the Hello (command line, folder).
inline constexpr size_t kMaxText = 4096;
// The fixed descriptor a module finds its channel on, named by TESSALY_CHANNEL.
inline constexpr int kChannelFd = 3;
inline constexpr const char* kChannelVariable = "TESSALY_CHANNEL";

enum class Type : uint16_t {
    // saver -> module
    Hello = 1,        // u16 version, u16 hwnd, i16 show, u16 screenW, u16 screenH, u32 now,
                      // u8 realClock, u64 clockOrigin, text commandLine, text root
                      // (text = u16 length + bytes)
    WindowState = 2,  // u8 exists, u8 visible, i16 x4 window rect (screen), i16 x4 client rect (screen)
    PostResult = 3,   // u8 posted
    Time = 4,         // u32 now
    Wake = 5,         // u32 now, i64 heldUntil, then the window's state as in WindowState:
                      // the answer to a WaitUntil (see Wake below)
    Ping = 6,         // u32 token
    SurfaceResult = 7,  // u8 taken
    // module -> saver
    QueryWindow = 16, // u16 hwnd                       -> WindowState
    Post = 18,        // u16 hwnd, u16 message, u16 wParam, i32 lParam -> PostResult
    GetTime = 19,     // (nothing)                      -> Time
    WaitUntil = 20,   // u8 forever, u32 time           -> Wake, once the clock has reached time
    Pong = 21,        // u32 token
    Yield = 22,       // (nothing; no answer): it goes on by itself, do not wait for it
    SurfaceOffer = 23,  // u16 hwnd, u16 width, u16 height, and the memfd itself as the
                        // message's one descriptor (SCM_RIGHTS): rows of width pixels
                        // 0x00RRGGBB, top to bottom, no padding -> SurfaceResult
    Damage = 24,      // u16 hwnd, u16 count >= 1, then count boxes (i16 x4, client
                      // coordinates inside the surface): what changed in the surface
                      // since the last Damage (no answer)
    Fills = 25,       // u16 hwnd, u16 count >= 1, then count fills (i16 x4 box as in
                      // Damage, u32 colour 0x00RRGGBB): areas the module filled with
                      // one colour, in the order drawn, shown before the Damage that
                      // follows them (no answer)
};

struct Hello {
    uint16_t version = kProtocolVersion;
    uint16_t hwnd = 0;
    int16_t show = 0;
    uint16_t screenWidth = 0, screenHeight = 0;
    uint32_t now = 0;
    bool realClock = false;     // the saver runs on the real clock (else the virtual one)
    // The real clock's zero, in nanoseconds of CLOCK_MONOTONIC, which both
    // processes read: the module's real clock is the saver's, not a copy
    // that lags by the time the Hello took to arrive.
    uint64_t clockOrigin = 0;
    // A module reads no settings: the Windows directory is not told.
    std::string commandLine, root;
};

struct Box {    // a rectangle, right and bottom exclusive
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// A rectangle as the protocol carries it (the screen's coordinates are 16-bit).
inline Box BoxOf(const Rect& r) { return Box{int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.bottom)}; }

struct FillBox {    // an area of one colour
    Box box;
    uint32_t pixel = 0;   // 0x00RRGGBB
};

struct WindowState {
    bool exists = false;
    bool visible = false;
    Box window;     // screen coordinates
    Box client;     // screen coordinates
};

// A module woken from its wait.  Until heldUntil (the saver's MonotonicMs)
// the saver does nothing but answer this module's requests, unless the
// module tells it that it goes on by itself (Yield) or waits again: its
// window stays as window says, and the module may answer its own queries
// of it from here, without asking.
struct Wake {
    uint32_t now = 0;
    int64_t heldUntil = 0;
    WindowState window;
};

// The surface a module offers: its size (the descriptor travels beside).
struct SurfaceOffer {
    uint16_t hwnd = 0;
    uint16_t width = 0, height = 0;
};

struct PostRequest {
    uint16_t hwnd = 0;
    uint16_t message = 0;
    uint16_t wParam = 0;
    int32_t lParam = 0;
};

struct WaitRequest {
    bool forever = false;
    uint32_t time = 0;
};

// Builds messages.
class Writer {
public:
    explicit Writer(Type type);
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& i16(int16_t v) { return u16(uint16_t(v)); }
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(uint32_t(v)); }
    Writer& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Writer& text(const std::string& s);    // cut to kMaxText
    Writer& box(const Box& b);
    Writer& bytes(const void* data, size_t size);
    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }
private:
    std::vector<uint8_t> data_;
};

// Reads one received message; every read is bounds-checked, and ok()
// turns false for good at the first read past the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> message);
    // The message type, or nothing when the header is missing or its
    // reserved word is not zero.
    std::optional<Type> type() const { return type_; }
    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    uint64_t u64();
    std::string text();
    Box box();
    std::span<const uint8_t> bytes(size_t size);
    size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    // True when every byte was read and nothing ran past the end.
    bool done() const { return ok_ && pos_ == data_.size(); }
private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
    std::optional<Type> type_;
};

// Whole messages.  Each Parse returns nothing for a malformed message.
std::vector<uint8_t> EncodeHello(const Hello& h);
std::optional<Hello> ParseHello(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeWindowState(const WindowState& s);
std::optional<WindowState> ParseWindowState(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeWake(const Wake& w);
std::optional<Wake> ParseWake(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeU32(Type type, uint32_t value);              // Time, Ping, Pong
std::optional<uint32_t> ParseU32(Type type, std::span<const uint8_t> m);
std::vector<uint8_t> EncodeFlag(Type type, bool value);                 // PostResult
std::optional<bool> ParseFlag(Type type, std::span<const uint8_t> m);
std::vector<uint8_t> EncodeQueryWindow(uint16_t hwnd);
std::optional<uint16_t> ParseQueryWindow(std::span<const uint8_t> m);
std::vector<uint8_t> EncodePost(const PostRequest& p);
std::optional<PostRequest> ParsePost(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeWait(const WaitRequest& w);
std::optional<WaitRequest> ParseWait(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeGetTime();
bool ParseGetTime(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeYield();
bool ParseYield(std::span<const uint8_t> m);
std::vector<uint8_t> EncodeSurfaceOffer(const SurfaceOffer& o);
std::optional<SurfaceOffer> ParseSurfaceOffer(std::span<const uint8_t> m);
// Damage: boxes must be non-empty and lie inside [0, width) x [0, height),
// there must be 1 to kMaxDamageBoxes of them.
std::vector<uint8_t> EncodeDamage(uint16_t hwnd, std::span<const Box> boxes);
std::optional<uint16_t> ParseDamage(std::span<const uint8_t> m, int width, int height, std::vector<Box>& boxes);
// Fills: as Damage, with 1 to kMaxFillBoxes fills; a colour above 0xFFFFFF
// is malformed.
std::vector<uint8_t> EncodeFills(uint16_t hwnd, std::span<const FillBox> fills);
std::optional<uint16_t> ParseFills(std::span<const uint8_t> m, int width, int height, std::vector<FillBox>& fills);

// The type of a message, or nothing for a malformed header.
std::optional<Type> TypeOf(std::span<const uint8_t> m);

}  // namespace plat::module
