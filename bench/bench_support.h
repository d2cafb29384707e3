// bench_support.h - what the benchmarks share: private folders, images of
// small programs, clocks, and processes of their own for the benchmarks
// that run the saver.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"

namespace bench {

// A new private folder under $TMPDIR (or /tmp), removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& text);

// An image for a program written in the benchmark: entry and name only.
plat::ModuleImage PlainImage(const char* name, PROGRAMENTRY entry);

// CPU time (user + system) of the whole process so far, in microseconds.
int64_t ProcessCpuMicros();
// Wall clock in nanoseconds (steady).
int64_t NowNanos();

// CPU time used so far by every thread of a process, in nanoseconds (the
// scheduler's own account, finer than getrusage's ticks); -1 when gone.
int64_t ProcessCpuNanos(int pid);
// The same with the times its threads were put on a CPU (each one a context
// switch to it); false when the process is gone.
struct SchedTotals {
    int64_t cpuNanos = 0;
    int64_t runs = 0;
};
bool ProcessSchedStat(int pid, SchedTotals* out);
// The same added up over processes (a whole tree); those gone count nothing.
SchedTotals SchedOf(const std::vector<pid_t>& pids);
// kB of a field of /proc/PID/FILE ("VmRSS:" of status, "Pss:" of
// smaps_rollup); 0 when the process or the field is not there.
int64_t ProcKb(pid_t pid, const char* file, const std::string& field);

// Whether a display for the SDL backend is there; why not in reason.
bool HaveDisplay(std::string& reason);

// The saver's static data lives for the whole process, so each benchmark
// that runs the saver runs in a process of its own.  With
// TESSALY_BENCH_CASE set, only that case is registered and run here;
// without it, each case runs in a child process of its own, one after the
// other.  register_case registers the benchmarks of one case.
int RunCases(int argc, char** argv, const std::vector<std::string>& cases,
             void (*register_case)(const std::string& name));

// A measurement taken in a child process: seconds < 0 when it failed.
struct Sample {
    double seconds;
    double extra;    // a second figure of the same run, if the benchmark has one
};

// A private Xvfb of width x height on a free display, which it picks itself
// and names through a pipe; its display number, or -1 (*pid is the server's
// process, or -1, either way for the caller to end).
int StartXvfb(int width, int height, pid_t* pid);

// Starts a program (argv[0] looked up on PATH) with env added to ours,
// stdin and stdout on /dev/null and stderr to errPath ("" for /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& errPath = "");
// Ends a process: SIGTERM, and SIGKILL if it is still there 2 s later.
void Stop(pid_t pid);

// A process and every process under it, read from /proc: what the
// benchmarks that count a whole tree's CPU add up.
std::vector<pid_t> ProcessTree(pid_t root);

// Runs f in a child process of its own (a fresh saver each time) and
// returns what it returned; seconds < 0 when the child failed.  Must be
// called from a process that runs no session and no thread.
Sample InChild(Sample (*f)());

}  // namespace bench
