// channel.h - one end of a module's private socket pair, carrying whole
// messages (see protocol.h).
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::module {

class Channel {
public:
    enum class Status { Message, Timeout, Closed };

    Channel() = default;
    explicit Channel(int fd) : fd_(fd) {}
    ~Channel();
    Channel(Channel&& o) noexcept : fd_(o.fd_), received_(o.received_), room_(std::move(o.room_)) {
        o.fd_ = o.received_ = -1;
    }
    Channel& operator=(Channel&& o) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Sends one message whole; false when the peer is gone (the channel is
    // then closed).  Never raises SIGPIPE.
    bool Send(const std::vector<uint8_t>& message);
    // The same with one descriptor passed along (SCM_RIGHTS); the caller
    // keeps its own.
    bool SendWithFd(const std::vector<uint8_t>& message, int fd);
    // Receives one message, waiting at most timeoutMs (-1: for ever).  A
    // message longer than the protocol allows, an error or the peer's end
    // all give Closed, and close the channel.  A descriptor that came with
    // the message is kept until TakeFd (close-on-exec); the next Receive
    // closes one not taken, and more than one with a message is an error.
    Status Receive(std::vector<uint8_t>& message, int timeoutMs);
    // The descriptor of the last message received, or -1; the caller owns it.
    int TakeFd();
    // Whether a message (or the peer's end) is waiting now.
    bool Readable() const;
    void Close();

private:
    void DropFd();
    bool KeepFds(msghdr& msg);

    int fd_ = -1;
    int received_ = -1;    // a descriptor that came with the last message
    std::unique_ptr<uint8_t[]> room_;    // where messages are received
};

// Milliseconds of a monotonic clock, for the bounded real-time waits.
int64_t MonotonicMs();

}  // namespace plat::module
