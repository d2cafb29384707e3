// confinement.cpp - a module's process held to drawing: Landlock for the
// files, a seccomp filter (built with libseccomp) for the system calls.
#include "confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sched.h>
#include <string>

namespace plat::module {
namespace {

// The rights of Landlock's later versions, which older headers lack.
constexpr uint64_t kTruncate = 1ULL << 14;        // version 3
constexpr uint64_t kIoctlDev = 1ULL << 15;        // version 5
constexpr uint64_t kNetBindTcp = 1ULL << 0;       // version 4
constexpr uint64_t kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnix = 1ULL << 0;   // version 6
constexpr uint64_t kScopeSignal = 1ULL << 1;

// The ruleset's attributes as the kernel reads them; it is told how many
// of the fields it knows (8 bytes up to version 3, 16 up to 5, then 24).
struct RulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

constexpr uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr uint64_t kRun = LANDLOCK_ACCESS_FS_EXECUTE;
// The rights a rule on a file (not a folder) may give.
constexpr uint64_t kFileRights =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE | kTruncate | kIoctlDev;

// What a module may read besides its own file: the loader and libraries
// (run too: the loader is started by the kernel), the font files and
// fontconfig's settings and caches, and its own process's /proc files
// (which the sanitizers' run-time reads).  Nothing may be written.
struct Readable {
    const char* path;
    uint64_t access;
};
constexpr Readable kReadable[] = {
    {"/usr/lib", kRead | kRun},
    {"/lib", kRead | kRun},
    {"/lib64", kRead | kRun},
    {"/usr/lib64", kRead | kRun},
    {"/usr/local/lib", kRead | kRun},
    {"/etc/ld.so.cache", LANDLOCK_ACCESS_FS_READ_FILE},
    {"/usr/share/fonts", kRead},
    {"/usr/local/share/fonts", kRead},
    {"/usr/share/fontconfig", kRead},
    {"/etc/fonts", kRead},
    {"/var/cache/fontconfig", kRead},
    {"/proc/self", kRead},
};

// Every file-system right this version of Landlock knows: all are
// refused but for the rules'.
uint64_t HandledFs(int abi) {
    uint64_t all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;   // version 1
    if (abi >= 2) all |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) all |= kTruncate;
    if (abi >= 5) all |= kIoctlDev;
    return all;
}

int LandlockAbi() {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

bool KernelFilters() {
    uint32_t action = SECCOMP_RET_ERRNO;
    return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

// In the child: allows what a path names, skipping paths this machine
// does not have.
bool AllowPath(int ruleset, const char* path, uint64_t access, uint64_t handled) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access & handled & (S_ISDIR(st.st_mode) ? ~0ULL : kFileRights);
    rule.parent_fd = fd;
    long r = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    int e = errno;
    close(fd);
    errno = e;
    return r == 0;
}

bool PutOnLandlock(const Confinement& c) {
    RulesetAttr attr{};
    attr.handledAccessFs = HandledFs(c.landlockAbi);
    size_t size = sizeof attr.handledAccessFs;
    if (c.landlockAbi >= 4) {
        attr.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = 2 * sizeof(uint64_t);
    }
    if (c.landlockAbi >= 6) {
        // Signals and abstract sockets reach only processes confined as this one.
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof attr;
    }
    int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) return false;
    bool ok = AllowPath(ruleset, c.modulePath.c_str(), LANDLOCK_ACCESS_FS_READ_FILE | kRun, attr.handledAccessFs);
    for (const Readable& r : kReadable)
        ok = ok && AllowPath(ruleset, r.path, r.access, attr.handledAccessFs);
    ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    int e = errno;
    close(ruleset);
    errno = e;
    return ok;
}

// The calls a painter never makes: new sockets (the channel is its only
// one), tracing or reading other processes, mounts and namespaces, kernel
// modules and keys, and the interfaces that would pass by this filter
// (io_uring does its work without system calls; a second filter or BPF
// program).  Each fails with EPERM.
constexpr const char* kRefused[] = {
    "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4",
    "process_vm_readv", "process_vm_writev", "ptrace",
    "mount", "umount2", "pivot_root", "chroot", "move_mount", "open_tree", "fsopen", "fsconfig",
    "fsmount", "fspick", "mount_setattr", "unshare", "setns",
    "io_uring_setup", "io_uring_enter", "io_uring_register", "bpf", "perf_event_open", "userfaultfd",
    "keyctl", "add_key", "request_key", "init_module", "finit_module", "delete_module",
    "kexec_load", "kexec_file_load", "reboot", "swapon", "swapoff", "acct", "quotactl",
    "open_by_handle_at", "name_to_handle_at",
};
// Signals to any other process, for a module without a PID namespace of
// its own: only its own process group (kill with 0) stays.
constexpr const char* kSignalCalls[] = {
    "tkill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo", "pidfd_send_signal", "pidfd_open",
};
constexpr uint64_t kNewNamespaces = CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID |
                                    CLONE_NEWNET | CLONE_NEWCGROUP;

// The sanitizers' leak check stops the process's own threads by tracing
// them: a build under it lets ptrace through (Landlock and the user or
// PID namespace still keep it within the module's own processes).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTracingOwnThreads = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kTracingOwnThreads = true;
#else
constexpr bool kTracingOwnThreads = false;
#endif
#else
constexpr bool kTracingOwnThreads = false;
#endif

// A comparison of one argument with a value (every field given: the
// library's shorthand leaves the second value to be zeroed).
scmp_arg_cmp Compare(unsigned argument, scmp_compare op, uint64_t value) {
    return scmp_arg_cmp{argument, op, value, 0};
}

bool Refuse(scmp_filter_ctx ctx, const char* name, int error = EPERM) {
    int call = seccomp_syscall_resolve_name(name);
    if (call == __NR_SCMP_ERROR) return true;   // not a call of this machine
    return seccomp_rule_add(ctx, SCMP_ACT_ERRNO(error), call, 0) == 0;
}

bool AddRules(scmp_filter_ctx ctx, bool alone) {
    bool ok = true;
    for (const char* name : kRefused)
        if (!kTracingOwnThreads || std::string(name) != "ptrace") ok = ok && Refuse(ctx, name);
    // New processes and threads, but in no new namespace; clone3 hides its
    // flags from the filter, so it is missing (the C library falls back
    // to clone).
    for (uint64_t flag = 1; flag != 0; flag <<= 1)
        if (kNewNamespaces & flag)
            ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
    ok = ok && Refuse(ctx, "clone3", ENOSYS);
    // Typing into the terminal the saver was started from.
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                Compare(1, SCMP_CMP_EQ, uint64_t(TIOCSTI))) == 0;
    if (alone) {
        ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(kill), 1, Compare(0, SCMP_CMP_NE, 0)) == 0;
        for (const char* name : kSignalCalls) ok = ok && Refuse(ctx, name);
    }
    return ok;
}

// The filter as the kernel takes it, through libseccomp's export.
bool BuildFilter(bool alone, std::vector<sock_filter>& out) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) return false;
    bool ok = AddRules(ctx, alone);
    int fd = ok ? memfd_create("tessaly-filter", MFD_CLOEXEC) : -1;
    ok = fd >= 0 && seccomp_export_bpf(ctx, fd) == 0;
    seccomp_release(ctx);
    off_t size = ok ? lseek(fd, 0, SEEK_END) : 0;
    ok = ok && size > 0 && size % off_t(sizeof(sock_filter)) == 0 && lseek(fd, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size) / sizeof(sock_filter));
        ok = pread(fd, out.data(), size_t(size), 0) == ssize_t(size);
    }
    if (fd >= 0) close(fd);
    if (!ok) out.clear();
    return ok;
}

bool PutOnFilter(const std::vector<sock_filter>& filter) {
    sock_fprog program{};
    program.len = (unsigned short)filter.size();
    program.filter = const_cast<sock_filter*>(filter.data());
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

void PrepareConfinement(const std::string& modulePath, Confinement& c) {
    c.modulePath = modulePath;
    c.landlockAbi = LandlockAbi();
    c.filters = KernelFilters() && BuildFilter(false, c.inNamespace) && BuildFilter(true, c.alone);
}

bool Confine(const Confinement& c, bool ownPidNamespace) {
    // Nothing it runs gains rights (set-user-ID files, file capabilities);
    // Landlock and the filter need this of a process without privileges.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (c.landlockAbi > 0 && !PutOnLandlock(c)) return false;
    if (c.filters && !PutOnFilter(ownPidNamespace ? c.inNamespace : c.alone)) return false;
    return true;
}

void ReportMissingConfinement(const Confinement& c, bool ownPidNamespace, bool ownNetwork) {
    static bool reported = false;
    if (reported) return;
    std::string missing;
    auto add = [&](const char* what) { missing += std::string(missing.empty() ? "" : ", ") + what; };
    if (!ownPidNamespace) add("a PID namespace of its own");
    if (!ownNetwork) add("a network namespace of its own");
    if (c.landlockAbi == 0) add("Landlock file rules");
    if (!c.filters) add("a system-call filter");
    if (missing.empty()) return;
    reported = true;
    std::fprintf(stderr, "tessaly: the demo module runs without %s: the system does not offer it\n",
                 missing.c_str());
}

}  // namespace plat::module
