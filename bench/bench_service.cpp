// bench_service - what `tessaly --service` costs while it waits: over 60 s
// (TESSALY_BENCH_SECONDS to change it), the CPU time of every thread of the
// service's process and the times it was put on a CPU (its wake-ups, and
// its waits for the X server's replies), from /proc/PID/task/*/schedstat,
// and its memory (VmRSS, VmHWM, PSS).  Each
// case runs a service of its own on a private Xvfb and a private session
// bus, its settings in a win.ini of its own:
//   asleep        nobody at the desktop, a delay of 600 s
//   in_use        the mouse moved (XTest) every second, a delay of 60 s: the
//                 service looks once the delay could have passed, no more
//   in_use_600    the same with a delay of 600 s
//   saver_runs    the saver it started running (a delay of 1 s)
// The counting starts 2 s after the service, once it has settled.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr int kSettleMs = 2000;
constexpr int kDefaultSeconds = 60;

int Seconds() {
    const char* s = std::getenv("TESSALY_BENCH_SECONDS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : kDefaultSeconds;
}

using bench::Spawn;

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void BM_ServiceWaits(benchmark::State& state, int delaySeconds, bool input) {
    const int seconds = Seconds();
    for (auto _ : state) {
        bench::TempDir dir;
        const std::string runtime = dir.path() + "/run", windows = dir.path() + "/windows";
        mkdir(runtime.c_str(), 0700);
        mkdir(windows.c_str(), 0700);
        mkdir((dir.path() + "/c").c_str(), 0700);
        bench::WriteFile(windows + "/win.ini", "[windows]\r\nScreenSaveTimeOut=" + std::to_string(delaySeconds) + "\r\n");
        pid_t xvfb = -1;
        const int number = bench::StartXvfb(1280, 720, &xvfb);
        if (number < 0) {
            Stop(xvfb);
            return state.SkipWithError("no Xvfb");
        }
        const std::string display = ":" + std::to_string(number);
        const std::string busPath = dir.path() + "/bus";
        const pid_t bus = Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + busPath}, {});
        for (int i = 0; i < 100 && access(busPath.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<std::string> env{"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime,
                                           "HOME=" + dir.path(), "TESSALY_WINDIR=" + windows,
                                           "TESSALY_ROOT=" + dir.path() + "/c",
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath};
        const pid_t service = Spawn({TESSALY_EXE, "--service"}, env);
        Display* dpy = XOpenDisplay(display.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));

        bench::SchedTotals before, after;
        bench::ProcessSchedStat(service, &before);
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < seconds; ++s) {
            if (input && dpy) {
                XTestFakeMotionEvent(dpy, -1, 100 + (s % 2) * 50, 100, CurrentTime);
                XFlush(dpy);
            }
            std::this_thread::sleep_until(start + std::chrono::seconds(s + 1));
        }
        const bool alive = bench::ProcessSchedStat(service, &after);
        const int64_t rss = bench::ProcKb(service, "status", "VmRSS:"), hwm = bench::ProcKb(service, "status", "VmHWM:");
        // Most of the resident pages are the shared libraries' (SDL's among
        // them, for the saver the same executable is): the service's own
        // share of them all is its PSS.
        const int64_t pss = bench::ProcKb(service, "smaps_rollup", "Pss:");

        if (dpy) XCloseDisplay(dpy);
        Stop(service);
        Stop(bus);
        Stop(xvfb);   // a saver the service started goes with its display
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        if (!alive) return state.SkipWithError("the service ended");
        state.counters["seconds"] = seconds;
        state.counters["cpu_ms"] = double(after.cpuNanos - before.cpuNanos) / 1e6;
        // Times put on a CPU: a wake-up of the loop that asks the X server
        // once is two (the wake, and the reply it waits for).
        state.counters["runs"] = double(after.runs - before.runs);
        state.counters["runs_per_min"] = double(after.runs - before.runs) * 60.0 / seconds;
        state.counters["rss_mb"] = double(rss) / 1024.0;
        state.counters["pss_mb"] = double(pss) / 1024.0;
        state.counters["hwm_mb"] = double(hwm) / 1024.0;
    }
}

BENCHMARK_CAPTURE(BM_ServiceWaits, asleep, 600, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServiceWaits, in_use, 60, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ServiceWaits, in_use_600, 600, true)->Iterations(1)->Unit(benchmark::kMillisecond);
// A delay of 1 s: the saver is up before the counting starts.
BENCHMARK_CAPTURE(BM_ServiceWaits, saver_runs, 1, false)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
