// service_lock.cpp - the session's lock file and status socket.
#include "service_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kernel/environment.h"

namespace plat::service {
namespace {

constexpr int kStatusWaitMs = 3000;     // a service that answers no sooner is taken as not there
constexpr size_t kLongestStatus = 1 << 20;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Hex(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;    // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// A Wayland session is one whether or not its compositor runs an X server
// for older programs as well (DISPLAY set too): only the compositor sees
// all the input, its X server only what goes to X windows.
std::string SessionKey() {
    if (!Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland") {
        const std::string wayland = Env("WAYLAND_DISPLAY");
        return "wayland" + (wayland.empty() ? std::string("wayland-0") : wayland);
    }
    std::string display = Env("DISPLAY");
    if (display.empty()) return "";
    // ":0" and ":0.0" are one session.
    const size_t colon = display.rfind(':');
    const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
    return "x" + display;
}

std::string LockPath(const std::string& key) {
    const std::string folder = kernel::RuntimeFolder();
    return folder.empty() ? "" : folder + "/service-" + Hex(key) + ".lock";
}

std::string SocketPath(const std::string& key) {
    const std::string folder = kernel::RuntimeFolder();
    return folder.empty() ? "" : folder + "/service-" + Hex(key) + ".socket";
}

ServiceLock::ServiceLock(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        if (pread(fd, text, sizeof text - 1, 0) > 0) holder_ = pid_t(std::atol(text));
        close(fd);
        return;
    }
    fd_ = fd;
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        // The pid is only for the second service's message.
    }
}

ServiceLock::~ServiceLock() {
    if (fd_ >= 0) close(fd_);
}

StatusSocket::StatusSocket(const std::string& path) : path_(path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    unlink(path.c_str());    // left by a service that ended: the lock says none runs now
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0) {
        std::fprintf(stderr, "tessaly: can't offer the status at %s: %s\n", path.c_str(), std::strerror(errno));
        close(fd_);
        fd_ = -1;
    }
}

StatusSocket::~StatusSocket() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
}

void StatusSocket::Answer(const std::string& text) {
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    ucred peer {};
    socklen_t size = sizeof peer;
    // The folder is the user's alone; the peer is checked all the same.
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) {
        // A status is short: it fits the socket's buffer, so the write
        // doesn't block the service on a client that doesn't read.
        const int flags = fcntl(client, F_GETFL);
        fcntl(client, F_SETFL, flags | O_NONBLOCK);
        const ssize_t written = send(client, text.data(), text.size(), MSG_NOSIGNAL);
        (void)written;
    }
    close(client);
}

bool AskStatus(const std::string& path, std::string& text) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, kStatusWaitMs) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0 || text.size() > kLongestStatus) break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    return !text.empty();
}

}  // namespace plat::service
