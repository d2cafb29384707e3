// bench_support.cpp - folders, images, clocks and child processes for the
// benchmarks.
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// mkdtemp writes the unique name over the six X's in place, so it gets a writable, null-terminated
// copy of the pattern. When it fails, path_ stays empty, and the destructor then has nothing to
// remove.
TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // The error_code form reports a failed removal through ec instead of throwing, which would end
    // the program from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

plat::ModuleImage PlainImage(const char* name, PROGRAMENTRY entry) {
    plat::ModuleImage image{};
    image.name = name;
    image.description = name;
    image.entry = entry;
    image.resourceScript = "";
    return image;
}

int64_t ProcessCpuMicros() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time of the whole process, all its threads together: 1 s 200000 us of user
    // and 0 s 300000 us of system time give 1500000.
    return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// Only the difference of two readings means anything: the steady clock has no fixed epoch, but
// setting the system time doesn't move it.
int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sums over the threads listed at the moment of the call. False means the process's task folder
// could not be opened, and *out is then left as it was.
bool ProcessSchedStat(int pid, SchedTotals* out) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    *out = SchedTotals{};
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // Time on a CPU (ns), time waiting for one (ns), times put on one.
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        int64_t onCpu = 0, waiting = 0, runs = 0;
        // A thread may end between the listing and the open; the read then fails and the thread
        // adds nothing.
        if (in >> onCpu >> waiting >> runs) {
            out->cpuNanos += onCpu;
            out->runs += runs;
        }
    }
    closedir(d);
    return true;
}

SchedTotals SchedOf(const std::vector<pid_t>& pids) {
    SchedTotals total;
    for (pid_t pid : pids) {
        SchedTotals t;
        // A process that has gone since the list was made counts as zero, so the others still give
        // a total.
        if (!ProcessSchedStat(pid, &t)) continue;
        total.cpuNanos += t.cpuNanos;
        total.runs += t.runs;
    }
    return total;
}

// The field is matched at the start of a line and includes its colon. atoll skips the blanks after
// it and stops at the unit: "VmRSS:   5120 kB" gives 5120. A missing file or field gives 0.
int64_t ProcKb(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size(), field) == 0) return std::atoll(line.c_str() + field.size());
    return 0;
}

int64_t ProcessCpuNanos(int pid) {
    SchedTotals t;
    return ProcessSchedStat(pid, &t) ? t.cpuNanos : -1;
}

bool HaveDisplay(std::string& reason) {
#ifndef TESSALY_HAVE_SDL
    reason = "this build has no SDL";
    return false;
#else
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        reason = "no display (DISPLAY is not set; bench/run starts an Xvfb)";
        return false;
    }
    return true;
#endif
}

namespace {
int RunHere(int argc, char** argv, const std::string& name, void (*register_case)(const std::string&)) {
    register_case(name);
    // Initialize takes the flags it knows out of argv. In a forked child that changes the child's
    // copy only, so the next case still sees the full command line.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
}  // namespace

int RunCases(int argc, char** argv, const std::vector<std::string>& cases,
             void (*register_case)(const std::string& name)) {
    // With a case named, it runs in this process without a fork; an unknown name is an error, not
    // an empty run.
    if (const char* only = std::getenv("TESSALY_BENCH_CASE"); only && *only) {
        for (const std::string& c : cases)
            if (c == only) return RunHere(argc, argv, c, register_case);
        std::fprintf(stderr, "no benchmark case '%s'\n", only);
        return 1;
    }
    int status = 0;
    for (const std::string& c : cases) {
        // Text still buffered at the fork would be written twice, once by the child and once by
        // the parent.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) return 1;
        // exit, not _exit: the case's saver and its private folders go
        // with the child's static objects.
        if (child == 0) std::exit(RunHere(argc, argv, c, register_case));
        int s = 0;
        waitpid(child, &s, 0);
        // A case that crashes or fails marks the whole run as failed, but the cases after it still
        // run.
        if (!WIFEXITED(s) || WEXITSTATUS(s) != 0) status = 1;
    }
    return status;
}

// Runs f in a forked child, so that whatever state it sets up dies with that child, and brings the
// result back through a pipe as raw bytes. Every failure gives seconds of -1, the same mark f
// itself can return.
Sample InChild(Sample (*f)()) {
    const Sample failed{-1, 0};
    int fds[2];
    if (pipe(fds) != 0) return failed;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return failed;
    if (child == 0) {
        close(fds[0]);
        const Sample v = f();
        const ssize_t n = write(fds[1], &v, sizeof v);
        _exit(n == ssize_t(sizeof v) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file;
    // otherwise the read would wait forever.
    close(fds[1]);
    Sample v = failed;
    const ssize_t n = read(fds[0], &v, sizeof v);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (n != ssize_t(sizeof v) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed;
    return v;
}

// Returns the display number, or -1. The caller owns *pid and must stop it even after -1, since
// the server may be running without having reported a number.
int StartXvfb(int width, int height, pid_t* pid) {
    *pid = -1;
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The number comes as one line, which may arrive in pieces.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[16];
    // The 10 s limit applies to each wait, not to the whole start. A server that exits closes the
    // pipe, and the read of 0 bytes ends the loop.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    // Only the newline proves the number whole: "12" then "3\n" is display 123, while "12" and end
    // of file is a failure, not display 12.
    if (number.find('\n') == std::string::npos) return -1;
    return std::atoi(number.c_str());
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // env is added to the inherited environment. putenv keeps the pointer itself, so the strings
    // must stay alive until execvp.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const int err = errPath.empty() ? null : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execvp(args[0], args.data());
    // A program that can't be run shows only as exit status 127; the caller has already been given
    // a valid pid.
    _exit(127);
}

void Stop(pid_t pid) {
    // Must come first: kill takes 0 as the caller's process group and -1 as every process it may
    // signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Up to 200 waits of 10 ms, about 2 s, to end in an orderly way before SIGKILL. The waitpid
    // also reaps the child, so no zombie is left.
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::vector<pid_t> ProcessTree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;
    if (DIR* d = opendir("/proc")) {
        while (const dirent* e = readdir(d)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(in, line);
            // The name in parentheses may hold blanks; the fields after it don't.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            // Skips the parenthesis and the blank after it: "42 (a b) S 7" leaves "S 7", so the
            // parent is 7.
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t ppid;
            if (rest >> state >> ppid) parents.emplace_back(pid, ppid);
        }
        closedir(d);
    }
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, so children of children are found too: root 10 with pairs
    // (11,10) and (12,11) gives 10, 11, 12. An index stays valid when push_back moves the storage.
    // The root is always the first entry.
    for (size_t i = 0; i < tree.size(); i++)
        for (auto [pid, ppid] : parents)
            if (ppid == tree[i]) tree.push_back(pid);
    return tree;
}

}  // namespace bench
