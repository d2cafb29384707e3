// modules.cpp - starts module files in processes of their own and keeps
// the table of started modules by instance handle.
#include "modules.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "../kernel/reset.h"
#include "../user/task.h"
#include "confinement.h"
#include "module_file.h"
#include "module_host.h"
#include "process_tree.h"

extern char** environ;

namespace plat::module {
namespace {

using module::Channel;
using module::ModuleHost;

// Started modules get instance handles of their own, each used once in a
// process: 8 past a multiple of 16, which the kernel's own instances (whole
// multiples of 16) never are.
constexpr HINSTANCE kFirstInstance = 0x5008;
constexpr HINSTANCE kLastInstance = 0xFFF8;
constexpr HINSTANCE kInstanceStep = 0x10;
constexpr int kOutOfMemory = 8;
// Where the kernel cannot mark descriptors close-on-exec in one call.
constexpr int kMaxFdToClose = 4096;

struct Started {
    HINSTANCE instance;
    std::unique_ptr<ModuleHost> host;
};

struct Table {
    std::vector<Started> modules;
    HINSTANCE next = kFirstInstance;
    ~Table() { EndAll(); }
    void EndAll() {
        for (auto& m : modules) m.host->End();
    }
};

Table& Modules() {
    static Table table;
    return table;
}

void Reset() {
    Modules().EndAll();
    Modules().modules.clear();
}
kernel::ResetHook resetHook(&Reset);

// The window a module may speak to: the first number of its command line,
// as the saver formats the window handle (" %d", signed 16 bits).
uint16_t WindowOfCommandLine(const std::string& commandLine) {
    const char* p = commandLine.c_str();
    while (*p == ' ' || *p == '\t') p++;
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p || errno != 0 || v < -32768 || v > 65535) return 0;
    return uint16_t(v);
}

// What of our environment a module gets: the sanitizers' options of a
// build under them, so that its reports are made as the saver's.  Nothing
// else: a module draws through its channel, and has no business with the
// user's display, session bus, runtime folder or home.
constexpr const char* kPassedVariables[] = {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="};

std::vector<std::string> ModuleEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; e++)
        for (const char* passed : kPassedVariables)
            if (strncmp(*e, passed, strlen(passed)) == 0) env.emplace_back(*e);
    env.push_back(std::string(module::kChannelVariable) + "=" + std::to_string(module::kChannelFd));
    return env;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void Fail(int reportFd) {
    int e = errno;
    (void)!write(reportFd, &e, sizeof e);
    _exit(127);
}

[[noreturn]] void RunChild(int channelFd, int reportFd, pid_t parent, bool ownNamespace,
                           const module::Confinement& confinement, const char* path, char* const* argv,
                           char* const* envp) {
    setpgid(0, 0);
    // The module never outlives the saver, however the saver ends; as the
    // first process of its namespace, nothing it starts outlives it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!ownNamespace) {
        // Orphans of what it starts come back to it, even those that left
        // its group and session, so that ending it finds them all.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        if (getppid() != parent) _exit(127);    // the saver ended before the line above
    }
    if (reportFd == module::kChannelFd) reportFd = fcntl(reportFd, F_DUPFD_CLOEXEC, module::kChannelFd + 1);
    if (channelFd == module::kChannelFd) {
        fcntl(channelFd, F_SETFD, 0);
    } else if (dup2(channelFd, module::kChannelFd) < 0) {
        Fail(reportFd);
    }
    // Nothing to read from the terminal the saver may have been started from.
    int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0) Fail(reportFd);
    if (nothing != STDIN_FILENO) close(nothing);
    // Nothing else of the saver's reaches the module; the report pipe closes
    // at the exec as well.
    if (syscall(SYS_close_range, unsigned(module::kChannelFd + 1), ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = module::kChannelFd + 1; fd < kMaxFdToClose; fd++)
            if (fd != reportFd) close(fd);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    // Last, as the exec needs the files it closes nothing of.
    if (!module::Confine(confinement, ownNamespace)) Fail(reportFd);
    execve(path, argv, envp);
    Fail(reportFd);
}

bool g_namespacesAllowed = true;

// A new process for a module, like fork, but where the system lets us the
// first process of a PID namespace of its own: when it ends, the kernel
// ends every process in the namespace, however they were started, and it
// ends when the saver does (its parent-death signal), even by SIGKILL.  As
// root a PID namespace is had directly; otherwise with a user namespace
// of its own, which maps no user and so gives the module nothing beyond
// what it had.  With it a network namespace of its own, which has no
// interface and reaches none of the host's abstract sockets (an X
// server's, the session bus's).  Where none can be had (namespaces
// restricted), a plain fork.
pid_t ForkModule(bool* ownNamespace, bool* ownNetwork) {
    struct Try {
        unsigned long flags;
        bool network;
    };
    static const Try kTries[] = {
        {CLONE_NEWPID | CLONE_NEWNET, true},
        {CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWUSER, true},
        {CLONE_NEWPID, false},
        {CLONE_NEWPID | CLONE_NEWUSER, false},
    };
    if (g_namespacesAllowed) {
        for (const Try& t : kTries) {
            long pid = syscall(SYS_clone, t.flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
            if (pid >= 0) {
                *ownNamespace = true;
                *ownNetwork = t.network;
                return pid_t(pid);
            }
            if (errno != EPERM && errno != EINVAL && errno != EUSERS && errno != ENOSPC) return -1;
        }
    }
    *ownNamespace = false;
    *ownNetwork = false;
    return fork();
}

// A module's parent-death signal comes when the thread that started it
// ends (the driver's, the program's task being a fiber on it): that would
// kill the module alone and hand what it started to the system.  The trees
// go first.  They end with the program's task as well: a module never
// outlives the program that started it.
struct EndTreesWithThisThread {
    ~EndTreesWithThisThread() { module::KillTrackedTrees(); }
};

void TieTreesToTheirStarter() {
    thread_local EndTreesWithThisThread tie;
    (void)tie;
    user::task::AtEnd(&module::KillTrackedTrees);
}

// SIGTERM, SIGINT and SIGHUP end the process at once, without its clean-up:
// unless the program handles them itself, every module's tree is killed
// first, and then the signal ends the process as it would have.
void OnEndSignal(int signal) {
    int saved = errno;
    module::KillTrackedTrees();
    raise(signal);    // the disposition is the default again (SA_RESETHAND)
    errno = saved;
}

void CatchEndSignals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old{};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
        struct sigaction end{};
        end.sa_handler = &OnEndSignal;
        end.sa_flags = SA_RESETHAND;
        sigemptyset(&end.sa_mask);
        sigaction(signal, &end, nullptr);
    }
}

ModuleHost* HostOf(HINSTANCE instance) {
    for (auto& m : Modules().modules)
        if (m.instance == instance) return m.host.get();
    return nullptr;
}

}  // namespace

HINSTANCE StartModule(const ModuleStart& start) {
    module::ModuleCheck check = module::CheckModuleFile(start.hostPath);
    if (check.error) return HINSTANCE(check.error);
    Table& table = Modules();
    if (table.next > kLastInstance || table.next < kFirstInstance) return kOutOfMemory;

    std::vector<std::string> env = ModuleEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = start.hostPath;
    char* argv[] = {path.data(), nullptr};

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) < 0) return kOutOfMemory;
    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0) {
        close(pair[0]);
        close(pair[1]);
        return kOutOfMemory;
    }
    module::Confinement confinement;
    module::PrepareConfinement(path, confinement);
    CatchEndSignals();
    TieTreesToTheirStarter();
    pid_t parent = getpid();
    bool ownNamespace = false, ownNetwork = false;
    pid_t pid = ForkModule(&ownNamespace, &ownNetwork);
    if (pid == 0) {
        close(pair[0]);
        close(report[0]);
        RunChild(pair[1], report[1], parent, ownNamespace, confinement, path.c_str(), argv, envp.data());
    }
    close(pair[1]);
    close(report[1]);
    if (pid < 0) {
        close(pair[0]);
        close(report[0]);
        return kOutOfMemory;
    }
    setpgid(pid, pid);    // also here, so that the group exists whoever runs first
    Channel channel(pair[0]);
    auto host = std::make_unique<ModuleHost>(pid, std::move(channel), WindowOfCommandLine(start.commandLine),
                                             module::PlatformServices(), ownNamespace);
    // The report pipe closes at a successful exec; an error number means it failed.
    int execError = 0;
    ssize_t n;
    while ((n = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    module::ReportMissingConfinement(confinement, ownNamespace, ownNetwork);
    if (n == ssize_t(sizeof execError)) {
        host->End();
        return execError == EACCES || execError == EPERM ? HINSTANCE(module::kAccessDenied)
                                                         : HINSTANCE(module::kInvalidFile);
    }

    module::Hello hello;
    hello.hwnd = WindowOfCommandLine(start.commandLine);
    hello.show = start.show;
    hello.screenWidth = start.screenWidth;
    hello.screenHeight = start.screenHeight;
    hello.now = start.now;
    hello.realClock = start.realClock;
    hello.clockOrigin = start.clockOrigin;
    hello.commandLine = start.commandLine;
    hello.root = start.root;
    // A module that is gone already has still been started: it just no
    // longer runs (its usage is 0).
    host->Greet(hello);
    HINSTANCE instance = table.next;
    table.next = instance == kLastInstance ? HINSTANCE(kLastInstance + 1) : HINSTANCE(instance + kInstanceStep);
    table.modules.push_back(Started{instance, std::move(host)});
    return instance;
}

INT StartedModuleUsage(HINSTANCE instance, uint32_t now) {
    ModuleHost* host = HostOf(instance);
    if (!host) return -1;
    return host->Alive(now) ? 1 : 0;
}

bool PumpModules(uint32_t now) {
    bool posted = false;
    for (auto& m : Modules().modules)
        if (m.host->Service(now)) posted = true;
    return posted;
}

std::optional<uint32_t> NextModuleWake(uint32_t now) {
    std::optional<uint32_t> best;
    for (auto& m : Modules().modules) {
        auto at = m.host->WakeTime();
        if (!at) continue;
        uint32_t t = int32_t(*at - now) > 0 ? *at : now + 1;
        if (!best || int32_t(t - *best) < 0) best = t;
    }
    return best;
}

bool AnyModuleRunning() {
    for (auto& m : Modules().modules)
        if (m.host->state() != ModuleHost::State::Ended) return true;
    return false;
}

bool ModulesBusy() {
    for (auto& m : Modules().modules)
        if (m.host->state() == ModuleHost::State::Running) return true;
    return false;
}

bool WaitForModules(int timeoutMs) {
    std::vector<pollfd> fds;
    for (auto& m : Modules().modules)
        if (m.host->state() != ModuleHost::State::Ended) fds.push_back(pollfd{m.host->channelFd(), POLLIN, 0});
    if (fds.empty()) return false;
    int r;
    while ((r = poll(fds.data(), fds.size(), timeoutMs)) < 0 && errno == EINTR) {
    }
    return r > 0;
}

void EndAllModules() { Modules().EndAll(); }

void EndAllModulesNow() { module::KillTrackedTrees(); }

void AllowModuleNamespaces(bool allowed) { g_namespacesAllowed = allowed; }

}  // namespace plat::module
