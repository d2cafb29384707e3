// module_client.cpp - requests of a module to its saver.
#include "module_client.h"

#include <unistd.h>

namespace plat::module {
namespace {

// Not owned: SetActiveClient only stores the pointer, so the client must outlive every use through
// ActiveClient.
Client* g_active = nullptr;

}  // namespace

Client* ActiveClient() { return g_active; }
void SetActiveClient(Client* client) { g_active = client; }

// Takes over fd. hello_ is replaced only by a Hello that parsed; a timeout, a closed channel or
// another message gives false instead of ending the process.
bool Client::Connect(int fd, int timeoutMs) {
    channel_ = Channel(fd);
    if (channel_.Receive(buffer_, timeoutMs) != Channel::Status::Message) return false;
    auto hello = ParseHello(buffer_);
    if (!hello) return false;
    hello_ = *hello;
    return true;
}

void Client::Lost() {
    channel_.Close();
    // _exit runs no atexit handlers or static destructors. Since Lost never returns, callers may
    // dereference a parsed optional right after their check.
    _exit(0);
}

void Client::Send(const std::vector<uint8_t>& message) {
    if (!channel_.Send(message)) Lost();
}

std::vector<uint8_t> Client::Await(Type answer) {
    for (;;) {
        if (channel_.Receive(buffer_, -1) != Channel::Status::Message) Lost();
        auto type = TypeOf(buffer_);
        if (type == Type::Ping) {
            auto token = ParseU32(Type::Ping, buffer_);
            if (!token) Lost();
            Send(EncodeU32(Type::Pong, *token));
            continue;
        }
        if (type != answer) Lost();    // the saver does not answer out of turn
        // Returned as a copy, because the next Receive reuses buffer_.
        return buffer_;
    }
}

std::vector<uint8_t> Client::Request(const std::vector<uint8_t>& message, Type answer) {
    Send(message);
    return Await(answer);
}

// With heldUntil at 5100, a query at 5098 is answered from held_, while one at 5099 already goes
// to the saver.
WindowState Client::Query(uint16_t hwnd) {
    // The state the last wake brought holds while the saver waits for us; a
    // millisecond is kept in hand for the two readings of the clock.
    if (held_ && IsRemote(hwnd) && MonotonicMs() < held_->heldUntil - 1) return held_->window;
    auto s = ParseWindowState(Request(EncodeQueryWindow(hwnd), Type::WindowState));
    if (!s) Lost();
    return *s;
}

bool Client::Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam) {
    auto ok = ParseFlag(Type::PostResult, Request(EncodePost({hwnd, message, wParam, lParam}), Type::PostResult));
    if (!ok) Lost();
    return *ok;
}

uint32_t Client::Now() {
    auto t = ParseU32(Type::Time, Request(EncodeGetTime(), Type::Time));
    if (!t) Lost();
    return *t;
}

uint32_t Client::WaitUntil(std::optional<uint32_t> time) {
    WaitRequest w;
    w.forever = !time;
    w.time = time.value_or(0);
    held_ = ParseWake(Request(EncodeWait(w), Type::Wake));
    if (!held_) Lost();
    // Each wake allows one new Yield message.
    yielded_ = false;
    return held_->now;
}

void Client::Yield() {
    if (yielded_) return;
    // On a Yield the host stops waiting at once, so the window may change before heldUntil; later
    // queries must ask again.
    held_.reset();    // the saver goes on with its own work
    Send(EncodeYield());
    yielded_ = true;
}

void Client::AnswerPings() {
    // Readable is also true at the peer's end; Receive then gives Closed and the process ends.
    while (channel_.Readable()) {
        if (channel_.Receive(buffer_, 0) != Channel::Status::Message) Lost();
        auto token = ParseU32(Type::Ping, buffer_);
        if (!token) Lost();    // nothing else comes unasked
        Send(EncodeU32(Type::Pong, *token));
    }
}

bool Client::OfferSurface(uint16_t hwnd, uint16_t width, uint16_t height, int fd) {
    if (!channel_.SendWithFd(EncodeSurfaceOffer({hwnd, width, height}), fd)) Lost();
    auto taken = ParseFlag(Type::SurfaceResult, Await(Type::SurfaceResult));
    if (!taken) Lost();
    return *taken;
}

// Fills keep their order across messages, as later ones may cover earlier ones: 2 * kMaxFillBoxes
// + 1 fills go as three messages, the last holding one.
void Client::SendFills(uint16_t hwnd, const std::vector<Fill>& fills) {
    for (size_t i = 0; i < fills.size(); i += kMaxFillBoxes) {
        fills_.clear();
        for (size_t j = i; j < fills.size() && j < i + kMaxFillBoxes; j++)
            fills_.push_back(FillBox{BoxOf(fills[j].rect), fills[j].pixel});
        Send(EncodeFills(hwnd, fills_));
    }
}

// Needs a surface the saver has taken: the host cuts off a module that sends damage or fills
// without one. No answer is awaited, and an empty list sends nothing.
void Client::SendDamage(uint16_t hwnd, const std::vector<Rect>& boxes) {
    // A frame of more rectangles than a message holds goes as several.
    for (size_t i = 0; i < boxes.size(); i += kMaxDamageBoxes) {
        boxes_.clear();
        for (size_t j = i; j < boxes.size() && j < i + kMaxDamageBoxes; j++) boxes_.push_back(BoxOf(boxes[j]));
        Send(EncodeDamage(hwnd, boxes_));
    }
}

}  // namespace plat::module
