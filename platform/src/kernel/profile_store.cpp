// profile_store.cpp - reading settings files through a cache, and
// replacing them so that no reader ever sees a half-written file.
#include "profile_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>

#include "reset.h"

namespace plat::kernel {
namespace {

constexpr size_t kCachedFiles = 8;
constexpr int kMaxLinks = 32;
constexpr mode_t kNewFileMode = 0600;    // settings hold the password: the owner's only
constexpr mode_t kNewFolderMode = 0700;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// What tells a file apart from its earlier versions: a rename gives a new
// inode, an edit in place a new size or new times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// A file changed in place within one tick of the file system's clock
// keeps its size and times, so a stamp only proves the file unchanged once
// the file's times are older than the read by more than that tick (as
// version-control tools treat "racily clean" files).  Until then every
// read reads the file again.
constexpr int64_t kFineTickNs = 20'000'000;          // host file systems: a scheduler tick at most
constexpr int64_t kCoarseTickNs = 2'000'000'000;     // times in whole seconds: two-second ticks

struct Cached {
    FileStamp stamp;
    std::shared_ptr<const ProfileFile> file;
    int64_t readAtNs = 0;   // the host clock when the text was read
    uint64_t used = 0;
};

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool Settled(const Cached& c) {
    const int64_t newest = c.stamp.mtimeNs > c.stamp.ctimeNs ? c.stamp.mtimeNs : c.stamp.ctimeNs;
    const int64_t tick = newest % 1000000000 == 0 ? kCoarseTickNs : kFineTickNs;
    return newest + tick <= c.readAtNs;
}

struct Cache {
    std::map<std::string, Cached> files;
    uint64_t clock = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

void Remember(const std::string& path, const FileStamp& stamp, std::shared_ptr<const ProfileFile> file,
              int64_t readAtNs) {
    Cache& cache = TheCache();
    if (cache.files.size() >= kCachedFiles && !cache.files.count(path)) {
        auto oldest = cache.files.begin();
        for (auto it = cache.files.begin(); it != cache.files.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        cache.files.erase(oldest);
    }
    cache.files[path] = Cached{stamp, std::move(file), readAtNs, ++cache.clock};
}

const std::shared_ptr<const ProfileFile>& EmptyFile() {
    static const std::shared_ptr<const ProfileFile> empty = std::make_shared<ProfileFile>();
    return empty;
}

void (*&InterruptionHook())() {
    static void (*hook)() = nullptr;
    return hook;
}

void Reset() { FlushProfileCache(); }
ResetHook resetHook(&Reset);

// Reads a whole open file; false on a read error.
bool ReadAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, through symbolic links (which stay as
// they are: the write goes to their target).  "" when the chain is broken
// by an error other than a missing last file, or loops.
std::string FollowLinks(std::string path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : "";
        if (!S_ISLNK(st.st_mode)) return path;
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return "";
        const std::string link(target, static_cast<size_t>(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return "";
}

bool MakeFolders(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (folder.empty() || folder == "/" || folder == ".") return false;
    if (!MakeFolders(FolderOf(folder))) return false;
    return mkdir(folder.c_str(), kNewFolderMode) == 0 || errno == EEXIST;
}

// Read-only as the old system meant it: no write permission at all, which
// holds even for a user whom the host lets write anyway.
bool Writable(const std::string& path, const struct stat& st) {
    return (st.st_mode & kAnyWrite) != 0 && access(path.c_str(), W_OK) == 0;
}

// New files that a killed writer left: every writer makes its new file
// while it holds the lock, so under the lock any such file is stale.
void RemoveStaleNewFiles(const std::string& folder, const std::string& name) {
    const std::string prefix = "." + name + ".";
    constexpr size_t kRandomPart = 6;   // mkostemp's XXXXXX
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (const dirent* entry = readdir(d)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() != prefix.size() + kRandomPart || candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        unlinkat(dirfd(d), candidate.c_str(), 0);
    }
    closedir(d);
}

class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);   // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }
private:
    int fd_ = -1;
};

}  // namespace

namespace {

// The last good reading of a file that can't be read now, or an empty one.
ProfileReading LastGood(const std::string& path) {
    Cache& cache = TheCache();
    if (auto it = cache.files.find(path); it != cache.files.end()) return ProfileReading{it->second.file, true};
    return ProfileReading{EmptyFile(), true};
}

ProfileReading ReadFresh(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return ProfileReading{EmptyFile(), false};
        return LastGood(path);
    }
    if (!S_ISREG(st.st_mode)) return LastGood(path);
    Cache& cache = TheCache();
    if (auto it = cache.files.find(path);
        it != cache.files.end() && it->second.stamp == StampOf(st) && Settled(it->second)) {
        it->second.used = ++cache.clock;
        return ProfileReading{it->second.file, false};
    }
    const int64_t readAt = NowNs();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Gone between the two calls: missing after all.
        if (errno == ENOENT) return ProfileReading{EmptyFile(), false};
        return LastGood(path);
    }
    std::string text;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAll(fd, text);
    close(fd);
    if (!ok) return LastGood(path);
    auto file = std::make_shared<const ProfileFile>(std::move(text));
    Remember(path, StampOf(st), file, readAt);
    return ProfileReading{std::move(file), false};
}

}  // namespace

ProfileReading ReadProfileChecked(const std::string& path) {
    if (path.empty()) return ProfileReading{EmptyFile(), false};
    // A file too big for the memory left fails as any read does.
    try {
        return ReadFresh(path);
    } catch (const std::bad_alloc&) {
        return LastGood(path);
    }
}

std::shared_ptr<const ProfileFile> ReadProfile(const std::string& path) { return ReadProfileChecked(path).file; }

void FlushProfileCache() { TheCache().files.clear(); }

void SetProfileInterruptionHook(void (*hook)()) { InterruptionHook() = hook; }

bool UpdateProfile(const std::string& path, const std::function<bool(ProfileFile&)>& edit, size_t partialBytes) {
    if (path.empty()) return false;
    const std::string target = FollowLinks(path);
    if (target.empty()) return false;
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    if (target == path && !MakeFolders(folder)) return false;

    struct stat folderStat;
    if (stat(folder.c_str(), &folderStat) != 0 || !Writable(folder, folderStat)) return false;

    // Around the whole read-modify-write, so that two writers of different
    // keys both keep their change.
    FileLock lock(folder + "/." + name + ".lock");
    if (!lock.held()) return false;
    RemoveStaleNewFiles(folder, name);

    std::string text;
    struct stat old;
    bool exists = false;
    const int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        const bool ok = fstat(in, &old) == 0 && S_ISREG(old.st_mode) && ReadAll(in, text);
        close(in);
        if (!ok || !Writable(target, old)) return false;
        exists = true;
    } else if (errno != ENOENT) {
        return false;
    }

    ProfileFile file(std::move(text));
    // Nothing to change, nothing written; an armed failure still fails.
    if (!edit(file)) return partialBytes == 0;

    std::string temp = folder + "/." + name + ".XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) return false;
    auto abandon = [&](bool closeIt) {
        if (closeIt) close(out);
        unlink(temp.c_str());
        return false;
    };
    if (fchmod(out, exists ? (old.st_mode & 07777) : kNewFileMode) != 0) return abandon(true);
    if (exists && fchown(out, old.st_uid, old.st_gid) != 0) {
        // Only a privileged writer can give the file back to its owner; others own what they write.
    }
    const std::string& bytes = file.Text();
    if (partialBytes > 0) {
        WriteAll(out, bytes.data(), partialBytes < bytes.size() ? partialBytes : bytes.size());
        if (void (*hook)() = InterruptionHook()) hook();
        return abandon(true);
    }
    if (!WriteAll(out, bytes.data(), bytes.size()) || fsync(out) != 0) return abandon(true);
    if (close(out) != 0) return abandon(false);
    if (rename(temp.c_str(), target.c_str()) != 0) return abandon(false);
    // The rename itself must reach the disk for the new file to survive a crash.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }

    struct stat now;
    if (stat(path.c_str(), &now) == 0)
        Remember(path, StampOf(now), std::make_shared<const ProfileFile>(file), NowNs());
    return true;
}

}  // namespace plat::kernel
