// module_client.cpp - requests of a module to its saver, and the pixels it sends.
#include "module_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace plat::module {
namespace {

// Rows compared and sent together when looking for changed pixels.
constexpr int kBandRows = 16;
// Columns compared together: a band's changes are sent in whole chunks.
constexpr int kChunk = 16;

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

void Client::FlushPixels() {
    if (pending_.size() > kHeaderSize + 2) Send(pending_.data());
    pending_ = Writer(Type::Pixels);
    pendingWindow_ = 0;
}

void Client::SendRect(uint16_t hwnd, const Surface& image, const Rect& r) {
    const size_t worstRow = size_t(r.width()) * kRunSize;
    int top = r.top;
    while (top < r.bottom) {
        // A block starts where its header and one row surely fit.
        if (pendingWindow_ != hwnd || pending_.size() + kBlockHeaderSize + worstRow > kMaxMessage) {
            FlushPixels();
            pending_.reserve(kMaxMessage).u16(hwnd);
            pendingWindow_ = hwnd;
        }
        pending_.i16(int16_t(r.left)).i16(int16_t(top)).u16(uint16_t(r.width()));
        const size_t heightAt = pending_.size();
        pending_.u16(0);    // the height, once known
        int y = top;
        do {
            AppendRuns(pending_, image.row(y) + r.left, size_t(r.width()));
            y++;
        } while (y < r.bottom && pending_.size() + worstRow <= kMaxMessage);
        pending_.set16(heightAt, uint16_t(y - top));
        top = y;
    }
}

void Client::SendChanges(uint16_t hwnd, const Surface& image) {
    if (sent_.width != image.width || sent_.height != image.height) sent_ = Surface(image.width, image.height, 0);
    const int chunks = (image.width + kChunk - 1) / kChunk;
    for (int band = 0; band < image.height; band += kBandRows) {
        int end = band + kBandRows < image.height ? band + kBandRows : image.height;
        // Which chunks of columns of the band changed, in any of its rows.
        changed_.assign(size_t(chunks), 0);
        bool any = false;
        for (int y = band; y < end; y++) {
            const uint32_t* a = image.row(y);
            const uint32_t* b = sent_.row(y);
            for (int c = 0; c < chunks; c++) {
                const int x0 = c * kChunk, x1 = std::min(x0 + kChunk, image.width);
                uint32_t diff = 0;
                for (int x = x0; x < x1; x++) diff |= a[x] ^ b[x];
                if (diff) {
                    changed_[size_t(c)] = 1;
                    any = true;
                }
            }
        }
        if (!any) continue;
        // Each stretch of changed chunks goes as a rectangle of its own.
        for (int c = 0; c < chunks;) {
            if (!changed_[size_t(c)]) {
                c++;
                continue;
            }
            int first = c;
            while (c < chunks && changed_[size_t(c)]) c++;
            Rect r{first * kChunk, band, std::min(c * kChunk, image.width), end};
            SendRect(hwnd, image, r);
            for (int y = band; y < end; y++)
                std::copy(image.row(y) + r.left, image.row(y) + r.right, sent_.row(y) + r.left);
        }
    }
    FlushPixels();
}

}  // namespace plat::module
