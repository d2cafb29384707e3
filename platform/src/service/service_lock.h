// service_lock.h - one service for each desktop session: a lock and the
// status socket in the user's private runtime folder, named by the display.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat::service {

// The session's key: the Wayland display in a Wayland session, else the X
// display (its screen number left off); "" when neither is named.
std::string SessionKey();
// The files of the session's service, in the runtime folder; "" when there
// is no private runtime folder.
std::string LockPath(const std::string& key);
std::string SocketPath(const std::string& key);

class ServiceLock {
public:
    // Takes the lock, or learns who holds it.
    explicit ServiceLock(const std::string& path);
    ~ServiceLock();
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;

    bool held() const { return fd_ >= 0; }
    pid_t holder() const { return holder_; }    // another service's pid, when known

private:
    int fd_ = -1;
    pid_t holder_ = 0;
};

// The status socket: `tessaly --service --status` connects and reads what
// the service writes, until it closes.
class StatusSocket {
public:
    explicit StatusSocket(const std::string& path);
    ~StatusSocket();
    StatusSocket(const StatusSocket&) = delete;
    StatusSocket& operator=(const StatusSocket&) = delete;

    int Fd() const { return fd_; }
    // Answers one waiting client with text; only this user's clients.
    void Answer(const std::string& text);

private:
    int fd_ = -1;
    std::string path_;
};

// The client's side: the running service's status text, or false.
bool AskStatus(const std::string& path, std::string& text);

}  // namespace plat::service
