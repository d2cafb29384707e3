// instance_lock.cpp - whether another copy of a module runs, in the
// user's private runtime folder.
//
// Every running instance holds an exclusive flock on a file of its own in
// the user's runtime folder, named by a hash of (module name, Windows
// directory).  Another copy runs when some other file of the same hash is
// locked.  flock belongs to the open file, so this works between processes
// and between two instances inside one process alike; a lock dies with its
// process, so a crashed copy never blocks the next start.  Files left by a
// crash are removed by the next instance that finds them unlocked.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment.h"
#include "ansi.h"

namespace plat::kernel {
namespace {

constexpr mode_t kRuntimeFolderMode = 0700;
constexpr const char* kLockSuffix = ".instance";

std::string KeyOf(const std::string& moduleName, const std::string& windowsDir, const std::string& scope) {
    std::string dir = windowsDir;
    if (char* real = realpath(windowsDir.c_str(), nullptr)) {
        dir = real;
        std::free(real);
    }
    // FNV-1a, 64 bits: the module name ignores case, as module names do.
    uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    };
    for (unsigned char c : moduleName) mix(AnsiUpperChar(c));
    mix(0);
    for (unsigned char c : dir) mix(c);
    if (!scope.empty()) {
        mix(0);
        for (unsigned char c : scope) mix(c);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// True when the file is locked by a live instance; removes it when not.
bool HeldByOther(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) unlink(path.c_str());   // left by a copy that ended without cleaning up
    close(fd);
    return held;
}

}  // namespace

std::string RuntimeFolder() {
    std::string dir;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/')
        dir = std::string(xdg) + "/tessaly";
    else
        dir = "/tmp/tessaly-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), kRuntimeFolderMode) != 0 && errno != EEXIST) return "";
    struct stat st;
    // Refuse a folder someone else made or can write: they could fake or hide our locks.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return dir;
}

InstanceLock::InstanceLock(const std::string& moduleName, const std::string& windowsDir, const std::string& scope) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "tessaly: no private runtime folder; other copies cannot be detected\n");
        return;
    }
    const std::string key = KeyOf(moduleName, windowsDir, scope);
    // Two copies that start at once take their locks and look one after
    // the other, under a lock on the folder itself: the first sees no
    // other and runs, the second sees the first.  Without it each could
    // see the other and both refuse, leaving no copy running at all.
    const int gate = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (gate >= 0)
        while (flock(gate, LOCK_EX) != 0 && errno == EINTR) {}
    struct GateRelease {
        int fd;
        ~GateRelease() {
            if (fd >= 0) close(fd);   // closing releases the lock
        }
    } release{gate};
    static unsigned sequence = 0;
    path_ = folder + "/" + key + "-" + std::to_string(getpid()) + "-" + std::to_string(++sequence) + kLockSuffix;
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        path_.clear();
        return;
    }
    // Our own lock is taken before looking, so that a copy that looks
    // without the folder's lock (none could be had) still sees ours.
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    const std::string prefix = key + "-";
    const std::string own = path_.substr(folder.size() + 1);
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == own || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (HeldByOther(folder + "/" + name)) another_ = true;
    }
    closedir(d);
}

InstanceLock::~InstanceLock() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
}

}  // namespace plat::kernel
