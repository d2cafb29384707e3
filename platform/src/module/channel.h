// channel.h - one end of a module's private socket pair, carrying whole
// messages (see protocol.h).
#pragma once

#include <cstdint>
#include <vector>

namespace plat::module {

class Channel {
public:
    enum class Status { Message, Timeout, Closed };

    Channel() = default;
    explicit Channel(int fd) : fd_(fd) {}
    ~Channel();
    Channel(Channel&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Channel& operator=(Channel&& o) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Sends one message whole; false when the peer is gone (the channel is
    // then closed).  Never raises SIGPIPE.
    bool Send(const std::vector<uint8_t>& message);
    // Receives one message, waiting at most timeoutMs (-1: for ever).  A
    // message longer than the protocol allows, an error or the peer's end
    // all give Closed, and close the channel.
    Status Receive(std::vector<uint8_t>& message, int timeoutMs);
    // Whether a message (or the peer's end) is waiting now.
    bool Readable() const;
    void Close();

private:
    int fd_ = -1;
};

// Milliseconds of a monotonic clock, for the bounded real-time waits.
int64_t MonotonicMs();

}  // namespace plat::module
