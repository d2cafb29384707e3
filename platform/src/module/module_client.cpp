// module_client.cpp - requests of a module to its saver, and the pixels it sends.
#include "module_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace plat::module {
namespace {

// Rows compared and sent together when looking for changed pixels.
constexpr int kBandRows = 16;

Client* g_active = nullptr;

}  // namespace

Client* ActiveClient() { return g_active; }
void SetActiveClient(Client* client) { g_active = client; }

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
        return buffer_;
    }
}

std::vector<uint8_t> Client::Request(const std::vector<uint8_t>& message, Type answer) {
    Send(message);
    return Await(answer);
}

WindowState Client::Query(uint16_t hwnd) {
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
    auto t = ParseU32(Type::Wake, Request(EncodeWait(w), Type::Wake));
    if (!t) Lost();
    yielded_ = false;
    return *t;
}

void Client::Yield() {
    if (yielded_) return;
    Send(EncodeYield());
    yielded_ = true;
}

void Client::AnswerPings() {
    while (channel_.Readable()) {
        if (channel_.Receive(buffer_, 0) != Channel::Status::Message) Lost();
        auto token = ParseU32(Type::Ping, buffer_);
        if (!token) Lost();    // nothing else comes unasked
        Send(EncodeU32(Type::Pong, *token));
    }
}

void Client::SendRect(uint16_t hwnd, const Surface& image, const Rect& r) {
    // Whole rows per message, as many as fit.
    const size_t worstRow = size_t(r.width()) * kRunSize;
    int top = r.top;
    while (top < r.bottom) {
        Writer w(Type::Pixels);
        w.reserve(kMaxMessage).u16(hwnd).i16(int16_t(r.left)).i16(int16_t(top)).u16(uint16_t(r.width()));
        const size_t heightAt = w.size();
        w.u16(0);    // the height, once known
        int y = top;
        while (y < r.bottom && (y == top || w.size() + worstRow <= kMaxMessage)) {
            AppendRuns(w, image.row(y) + r.left, size_t(r.width()));
            y++;
        }
        w.set16(heightAt, uint16_t(y - top));
        Send(w.data());
        top = y;
    }
}

void Client::SendChanges(uint16_t hwnd, const Surface& image) {
    if (sent_.width != image.width || sent_.height != image.height) sent_ = Surface(image.width, image.height, 0);
    for (int band = 0; band < image.height; band += kBandRows) {
        int end = band + kBandRows < image.height ? band + kBandRows : image.height;
        int left = image.width, right = 0;
        for (int y = band; y < end; y++) {
            const uint32_t* a = image.row(y);
            const uint32_t* b = sent_.row(y);
            if (std::memcmp(a, b, size_t(image.width) * sizeof(uint32_t)) == 0) continue;
            int x = 0;
            while (x < left && a[x] == b[x]) x++;
            if (x < left) left = x;
            int xr = image.width;
            while (xr > right && a[xr - 1] == b[xr - 1]) xr--;
            if (xr > right) right = xr;
        }
        if (left >= right) continue;
        Rect r{left, band, right, end};
        SendRect(hwnd, image, r);
        for (int y = band; y < end; y++)
            std::copy(image.row(y) + left, image.row(y) + right, sent_.row(y) + left);
    }
}

}  // namespace plat::module
