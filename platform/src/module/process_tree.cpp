// process_tree.cpp - kills a process tree read from /proc, with system
// calls only.
#include "process_tree.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace plat::module {
namespace {

// More than a module has any reason to start; past it, a later round
// finds the rest.
constexpr int kMaxTree = 2048;
constexpr int kMaxRounds = 200;
constexpr size_t kPathSize = 64;
constexpr size_t kReadSize = 4096;

struct Path {
    char text[kPathSize];
    size_t length = 0;
    Path& add(const char* s) {
        while (*s && length + 1 < kPathSize) text[length++] = *s++;
        text[length] = 0;
        return *this;
    }
    Path& add(long n) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0 && count < 24);
        while (count > 0 && length + 1 < kPathSize) text[length++] = digits[--count];
        text[length] = 0;
        return *this;
    }
};

// Reads at most size - 1 bytes of a small /proc file; the length read, or -1.
ssize_t ReadSmall(const char* path, char* buffer, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t total = 0;
    for (;;) {
        ssize_t n = read(fd, buffer + total, size - 1 - size_t(total));
        if (n <= 0) break;
        total += n;
        if (size_t(total) >= size - 1) break;
    }
    close(fd);
    buffer[total] = 0;
    return total;
}

// The state letter of /proc/PID/stat (R, S, T, Z...), or 0 when it is gone.
char StateOf(pid_t pid) {
    char stat[512];
    Path path;
    if (ReadSmall(path.add("/proc/").add(long(pid)).add("/stat").text, stat, sizeof stat) <= 0) return 0;
    const char* state = nullptr;
    for (const char* p = stat; *p; p++)
        if (*p == ')') state = p + 1;    // the name may hold anything, the last ')' ends it
    while (state && *state == ' ') state++;
    return state ? *state : 0;
}

// Whether the process still runs: it exists and is no zombie.
bool Lives(pid_t pid) {
    char state = StateOf(pid);
    return state && state != 'Z' && state != 'X';
}

struct Tree {
    pid_t pids[kMaxTree];
    int count = 0;
    void Add(pid_t pid) {
        if (count < kMaxTree) pids[count++] = pid;
    }
};

// Adds the children of every thread of pid.
void AddChildren(pid_t pid, Tree& tree) {
    Path taskDir;
    taskDir.add("/proc/").add(long(pid)).add("/task");
    int dir = open(taskDir.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char entries[kReadSize];
    for (;;) {
        long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: u64 inode, s64 offset, u16 length, u8 type, name.
            unsigned short length = 0;
            __builtin_memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            at += length;
            if (*name < '0' || *name > '9') continue;
            Path children = taskDir;
            children.add("/").add(name).add("/children");
            char list[kReadSize];
            if (ReadSmall(children.text, list, sizeof list) <= 0) continue;
            long child = 0;
            for (const char* p = list;; p++) {
                if (*p >= '0' && *p <= '9') {
                    child = child * 10 + (*p - '0');
                } else {
                    if (child > 0) tree.Add(pid_t(child));
                    child = 0;
                    if (!*p) break;
                }
            }
        }
    }
    close(dir);
}

void Pause() {
    timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// A stop takes effect a moment after it was sent; until then root may
// still start a process.
void WaitStopped(pid_t root) {
    for (int round = 0; round < kMaxRounds; round++) {
        char state = StateOf(root);
        if (!state || state == 'T' || state == 't' || state == 'Z' || state == 'X') return;
        Pause();
    }
}

// The processes whose trees end with this one, for KillTrackedTrees.
constexpr int kMaxTracked = 64;
struct Tracked {
    volatile sig_atomic_t pid = 0;
    volatile sig_atomic_t ownNamespace = 0;
};
Tracked g_tracked[kMaxTracked];

}  // namespace

void KillDescendants(pid_t root) {
    for (int round = 0; round < kMaxRounds; round++) {
        Tree tree;
        tree.Add(root);
        for (int i = 0; i < tree.count; i++) AddChildren(tree.pids[i], tree);
        bool anyLives = false;
        for (int i = 1; i < tree.count; i++) {
            if (!Lives(tree.pids[i])) continue;
            anyLives = true;
            kill(tree.pids[i], SIGKILL);
        }
        if (!anyLives) return;
        Pause();    // their deaths hand their children to root
    }
}

void KillProcessTree(pid_t root, bool ownNamespace) {
    if (root <= 0) return;
    if (!ownNamespace) {
        kill(root, SIGSTOP);
        WaitStopped(root);
        KillDescendants(root);
        kill(-root, SIGKILL);
    }
    kill(root, SIGKILL);
}


void TrackTree(pid_t root, bool ownNamespace) {
    for (Tracked& t : g_tracked) {
        if (t.pid != 0) continue;
        t.ownNamespace = ownNamespace;
        t.pid = root;
        return;
    }
}

void UntrackTree(pid_t root) {
    for (Tracked& t : g_tracked)
        if (t.pid == root) t.pid = 0;
}

void KillTrackedTrees() {
    for (Tracked& t : g_tracked) {
        pid_t pid = t.pid;
        if (pid > 0) KillProcessTree(pid, t.ownNamespace != 0);
    }
}

}  // namespace plat::module
