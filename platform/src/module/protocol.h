// protocol.h - what the saver and a module it started say to each other.
//
// A started module holds one end of a private socket pair (SOCK_SEQPACKET:
// every send is one whole message).  The saver speaks first with a Hello;
// after that the module asks and the saver answers, one request at a time,
// except that the saver may ping a module at any moment and the module
// answers pings wherever it reads its channel.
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

namespace plat::module {

inline constexpr uint16_t kProtocolVersion = 1;
// The largest message either side sends or accepts: one band of pixels
// stays below the socket's default send buffer.
inline constexpr size_t kMaxMessage = 64 * 1024;
inline constexpr size_t kHeaderSize = 4;
// A Pixels message stands for at most this many pixels, all its blocks
// together (its runs may be long).
inline constexpr size_t kMaxPixelsPerMessage = size_t(1) << 22;
// The bytes of one run: u16 count, u32 pixel.
inline constexpr size_t kRunSize = 6;
// The bytes of a block's rectangle.
inline constexpr size_t kBlockHeaderSize = 8;
// Texts of the Hello (command line, folders).
inline constexpr size_t kMaxText = 4096;
// The fixed descriptor a module finds its channel on, named by TESSALY_CHANNEL.
inline constexpr int kChannelFd = 3;
inline constexpr const char* kChannelVariable = "TESSALY_CHANNEL";

enum class Type : uint16_t {
    // saver -> module
    Hello = 1,        // u16 version, u16 hwnd, i16 show, u16 screenW, u16 screenH, u32 now,
                      // u8 realClock, text commandLine, text windowsDir, text root
                      // (text = u16 length + bytes)
    WindowState = 2,  // u8 exists, u8 visible, i16 x4 window rect (screen), i16 x4 client rect (screen)
    PostResult = 3,   // u8 posted
    Time = 4,         // u32 now
    Wake = 5,         // u32 now
    Ping = 6,         // u32 token
    // module -> saver
    QueryWindow = 16, // u16 hwnd                       -> WindowState
    Pixels = 17,      // u16 hwnd, then one or more blocks: i16 x, i16 y, u16 w, u16 h and
                      // runs (u16 count >= 1, u32 pixel 0x00RRGGBB) that fill that
                      // rectangle row by row, exactly (client coordinates; no answer)
    Post = 18,        // u16 hwnd, u16 message, u16 wParam, i32 lParam -> PostResult
    GetTime = 19,     // (nothing)                      -> Time
    WaitUntil = 20,   // u8 forever, u32 time           -> Wake, once the clock has reached time
    Pong = 21,        // u32 token
    Yield = 22,       // (nothing; no answer): it goes on by itself, do not wait for it
};

struct Hello {
    uint16_t version = kProtocolVersion;
    uint16_t hwnd = 0;
    int16_t show = 0;
    uint16_t screenWidth = 0, screenHeight = 0;
    uint32_t now = 0;
    bool realClock = false;     // the saver runs on the real clock (else the virtual one)
    std::string commandLine, windowsDir, root;
};

struct Box {    // a rectangle, right and bottom exclusive
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowState {
    bool exists = false;
    bool visible = false;
    Box window;     // screen coordinates
    Box client;     // screen coordinates
};

struct PixelsHeader {
    uint16_t hwnd = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
};

// One rectangle of a Pixels message; its pixels start at `offset` of the
// pixels parsed.
struct PixelsBlock {
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    size_t offset = 0;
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
    Writer& text(const std::string& s);    // cut to kMaxText
    Writer& box(const Box& b);
    Writer& bytes(const void* data, size_t size);
    Writer& reserve(size_t bytes) { data_.reserve(bytes); return *this; }
    // Rewrites a 16-bit field written before, at byte offset `at`.
    Writer& set16(size_t at, uint16_t v);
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
std::vector<uint8_t> EncodeU32(Type type, uint32_t value);              // Time, Wake, Ping, Pong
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
// Pixels of one rectangle: rows of width pixels, top to bottom, as runs of one colour.
std::vector<uint8_t> EncodePixels(const PixelsHeader& h, std::span<const uint32_t> pixels);
// Appends the runs of pixels to a Pixels message being built.
void AppendRuns(Writer& w, const uint32_t* pixels, size_t count);
// The window and the blocks; the pixels are copied out.
std::optional<uint16_t> ParsePixels(std::span<const uint8_t> m, std::vector<PixelsBlock>& blocks,
                                    std::vector<uint32_t>& pixels);

// The type of a message, or nothing for a malformed header.
std::optional<Type> TypeOf(std::span<const uint8_t> m);

}  // namespace plat::module
