// channel.cpp - message sends and timed receives on a SOCK_SEQPACKET socket.
#include "channel.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol.h"

namespace plat::module {

int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Channel::~Channel() { Close(); }

Channel& Channel::operator=(Channel&& o) noexcept {
    if (this != &o) {
        Close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

void Channel::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool Channel::Send(const std::vector<uint8_t>& message) {
    if (fd_ < 0) return false;
    for (;;) {
        ssize_t n = send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
        if (n == ssize_t(message.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        Close();
        return false;
    }
}

bool Channel::Readable() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

Channel::Status Channel::Receive(std::vector<uint8_t>& message, int timeoutMs) {
    if (fd_ < 0) return Status::Closed;
    int64_t deadline = timeoutMs < 0 ? 0 : MonotonicMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            int64_t left = deadline - MonotonicMs();
            wait = left > 0 ? int(left) : 0;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (r == 0) return Status::Timeout;
        // One byte more than allowed tells an oversized message from a full one.
        message.resize(kMaxMessage + 1);
        ssize_t n = recv(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0 || size_t(n) > kMaxMessage) break;
        message.resize(size_t(n));
        return Status::Message;
    }
    Close();
    return Status::Closed;
}

}  // namespace plat::module
