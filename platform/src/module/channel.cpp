// channel.cpp - message sends and timed receives on a SOCK_SEQPACKET socket.
#include "channel.h"

#include <cerrno>
#include <cstring>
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
        received_ = o.received_;
        room_ = std::move(o.room_);
        o.fd_ = o.received_ = -1;
    }
    return *this;
}

void Channel::Close() {
    DropFd();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void Channel::DropFd() {
    if (received_ >= 0) close(received_);
    received_ = -1;
}

int Channel::TakeFd() {
    int fd = received_;
    received_ = -1;
    return fd;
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

bool Channel::SendWithFd(const std::vector<uint8_t>& message, int fd) {
    if (fd_ < 0) return false;
    iovec iov{const_cast<uint8_t*>(message.data()), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    for (;;) {
        ssize_t n = sendmsg(fd_, &msg, MSG_NOSIGNAL);
        if (n == ssize_t(message.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        Close();
        return false;
    }
}

// Keeps the one descriptor that came with a message; false when more came
// or the control data was cut.  Every descriptor received is closed unless kept.
bool Channel::KeepFds(msghdr& msg) {
    bool ok = (msg.msg_flags & MSG_CTRUNC) == 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; i++) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (received_ < 0 && ok) received_ = fd;
            else {
                close(fd);
                ok = false;
            }
        }
    }
    return ok;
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
        // One byte more than allowed tells an oversized message from a full
        // one.  The room is kept between messages and never cleared: a
        // message is copied out at its own length.
        if (!room_) room_ = std::make_unique<uint8_t[]>(kMaxMessage + 1);
        DropFd();
        iovec iov{room_.get(), kMaxMessage + 1};
        // Room for a few descriptors, so that a peer sending more than one is seen doing it.
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n > 0 && !KeepFds(msg)) break;
        if (n <= 0 || size_t(n) > kMaxMessage) break;
        message.assign(room_.get(), room_.get() + n);
        return Status::Message;
    }
    Close();
    return Status::Closed;
}

}  // namespace plat::module
