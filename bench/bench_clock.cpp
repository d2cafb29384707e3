// bench_clock.cpp - the fallback animation on the real clock: how far apart
// its frames are, and how much of one core the whole program uses, although
// its frame wait reads timeGetTime in a busy loop.
//
// In this process the saver runs headless on the real clock with a driver
// loop like the executable's (present the damage, poll input, resume); the
// time of each frame is taken where the frame hands over, in its
// PeekMessage.  The executable itself is measured too, headless on the
// real clock and, when there is a display, on SDL: CPU time of the child
// process over its whole run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/src/internal/backend.h"
#include "platform/src/internal/surface.h"
#include "platform/src/user/task.h"

namespace {

constexpr int kRunMs = 4000;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_RealClockFrames(benchmark::State& state) {
    static bench::TempDir dir;
    plat::SessionOptions o;
    o.commandLine = "/s";
    o.realClock = true;
    o.windowsDir = dir.path();
    plat::Session session(plat::ProgramImage(), o);
    auto backend = plat::MakeHeadlessBackend(plat::BackendOptions{});
    plat::Backend* b = backend.get();
    session.UseBackend(std::move(backend));

    std::vector<double> intervalsMs;
    int64_t cpuUs = 0, wallNs = 0;
    for (auto _ : state) {
        session.Start();
        if (plat::task::LastWait() != plat::task::Wait::Polling)
            return state.SkipWithError("the saver is not running its fallback animation");
        plat::Screen& screen = plat::TheScreen();
        std::vector<plat::InputEvent> events;
        const int64_t cpu0 = bench::ProcessCpuMicros();
        const int64_t wall0 = bench::NowNanos();
        int64_t last = 0;
        for (;;) {
            plat::task::Resume();
            const int64_t now = bench::NowNanos();
            if (plat::task::LastWait() == plat::task::Wait::Polling) {
                if (last) intervalsMs.push_back(double(now - last) / 1e6);
                last = now;
            }
            if (screen.HasDamage()) b->Present(screen.surface, screen.TakeDamage());
            events.clear();
            b->PollInput(events, 0);
            if (now - wall0 >= int64_t(kRunMs) * 1000000) break;
        }
        cpuUs = bench::ProcessCpuMicros() - cpu0;
        wallNs = bench::NowNanos() - wall0;
    }
    const auto [lo, hi] = std::minmax_element(intervalsMs.begin(), intervalsMs.end());
    state.counters["frames"] = double(intervalsMs.size() + 1);
    state.counters["interval_min_ms"] = *lo;
    state.counters["interval_p50_ms"] = Percentile(intervalsMs, 0.50);
    state.counters["interval_p99_ms"] = Percentile(intervalsMs, 0.99);
    state.counters["interval_max_ms"] = *hi;
    state.counters["in_16_17_ms_pct"] =
        100.0 * double(std::count_if(intervalsMs.begin(), intervalsMs.end(),
                                     [](double v) { return v >= 15.5 && v < 17.5; })) /
        double(intervalsMs.size());
    state.counters["cpu_pct_of_core"] = 100.0 * double(cpuUs) * 1000.0 / double(wallNs);
}
BENCHMARK(BM_RealClockFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs the executable for its whole life and returns the CPU time its
// process used (user + system), or -1.  display: "headless" or "sdl".
double ChildCpuPercent(const std::string& display, const std::string& windowsDir, double* wallMs,
                       int* status) {
    const std::string script = windowsDir + "/wake.script";
    // Runs for kRunMs, then a mouse movement ends it (the saver ends itself).
    bench::WriteFile(script, "wait " + std::to_string(kRunMs) + "\nmove 10 10\nmove 300 300\n");
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const int64_t t0 = bench::NowNanos();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setenv("TESSALY_DISPLAY", display.c_str(), 1);
        setenv("TESSALY_WINDIR", windowsDir.c_str(), 1);
        setenv("TESSALY_ROOT", windowsDir.c_str(), 1);
        if (display == "headless") {
            setenv("TESSALY_CLOCK", "real", 1);
            setenv("TESSALY_SCRIPT", script.c_str(), 1);
        }
        execl(TESSALY_EXE, TESSALY_EXE, "/s", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (display == "sdl") {
        // On a real display the saver runs until input; the benchmark ends it
        // after the same time.
        std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
        kill(child, SIGTERM);
    }
    int s = 0;
    waitpid(child, &s, 0);
    *wallMs = double(bench::NowNanos() - t0) / 1e6;
    *status = s;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    const double cpu = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
    return 100.0 * cpu / (*wallMs * 1000.0);
}

void BM_ExecutableCpu(benchmark::State& state, std::string display) {
    if (display == "sdl") {
        std::string reason;
        if (!bench::HaveDisplay(reason)) return state.SkipWithError(reason.c_str());
    }
    bench::TempDir dir;
    double wallMs = 0, pct = 0;
    int status = 0;
    for (auto _ : state) pct = ChildCpuPercent(display, dir.path(), &wallMs, &status);
    if (pct < 0) return state.SkipWithError("could not start the executable");
    if (display == "headless" && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return state.SkipWithError("the saver did not end with 0 after the wake-up move");
    state.counters["cpu_pct_of_core"] = pct;
    state.counters["run_ms"] = wallMs;
}
BENCHMARK_CAPTURE(BM_ExecutableCpu, headless_real_clock, std::string("headless"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecutableCpu, sdl, std::string("sdl"))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
