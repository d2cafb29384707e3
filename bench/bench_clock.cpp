// bench_clock.cpp - the fallback animation on the real clock: how far apart
// its frames are, and how much of one core the whole program uses, although
// its frame wait reads timeGetTime in a busy loop.
//
// In this process the saver runs on the real clock, headless or on SDL,
// with a driver loop like the executable's (present the damage, poll input,
// resume); the time of each frame is taken where the frame hands over, in
// its PeekMessage, and the program's own frame ticks are read beside it.
// The executable itself is measured too, headless on the real clock and,
// when there is a display, on SDL: CPU time of all its threads over a few
// seconds after its start-up, and of its whole life.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/src/internal/backend.h"
#include "platform/src/internal/surface.h"
#include "platform/src/user/task.h"
#include "saver/saver.h"
#include "platform/src/gdi/screen.h"
#include "platform/src/backend/backends.h"

namespace {

constexpr int kRunMs = 4000;
constexpr int kWarmUpMs = 1000;    // the executable's start-up, left out of its steady CPU use

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_RealClockFrames(benchmark::State& state, bool sdl) {
    bench::TempDir dir;
    plat::SessionOptions o;
    o.commandLine = "/s";
    o.realClock = true;
    o.windowsDir = dir.path();
    std::unique_ptr<plat::Backend> backend;
    if (sdl) {
        std::string reason;
        if (!bench::HaveDisplay(reason)) return state.SkipWithError(reason.c_str());
        plat::BackendOptions bo;
        bo.desktopSized = true;    // as the executable in saver mode: the host desktop's size
        backend = plat::backend::MakeSdlBackend(bo, reason);
        if (!backend) return state.SkipWithError(reason.c_str());
        o.headless = false;
    } else {
        backend = plat::backend::MakeHeadlessBackend(plat::BackendOptions{});
    }
    plat::Backend* b = backend.get();
    plat::Session session(plat::ProgramImage(), o);
    session.UseBackend(std::move(backend));

    std::vector<double> intervalsMs;    // as the driver sees the frames hand over
    std::vector<double> ticksMs;        // as the program's frame wait kept them (LastFrameTick)
    int64_t cpuUs = 0, wallNs = 0;
    for (auto _ : state) {
        session.Start();
        if (plat::user::task::LastWait() != plat::user::task::Wait::Polling)
            return state.SkipWithError("the saver is not running its fallback animation");
        plat::gdi::Screen& screen = plat::gdi::TheScreen();
        std::vector<plat::InputEvent> events;
        // The start-up's whole screen goes out before the measurement.
        b->Present(screen.surface, screen.TakeDamage());
        const int64_t cpu0 = bench::ProcessCpuMicros();
        const int64_t wall0 = bench::NowNanos();
        int64_t last = 0;
        DWORD lastTick = 0;
        for (;;) {
            plat::user::task::Resume();
            const int64_t now = bench::NowNanos();
            if (plat::user::task::LastWait() == plat::user::task::Wait::Polling) {
                if (last) intervalsMs.push_back(double(now - last) / 1e6);
                if (last) ticksMs.push_back(double(LastFrameTick - lastTick));
                last = now;
                lastTick = LastFrameTick;
            }
            if (screen.HasDamage()) b->Present(screen.surface, screen.TakeDamage());
            events.clear();
            b->PollInput(events, 0);
            if (now - wall0 >= int64_t(kRunMs) * 1000000) break;
        }
        cpuUs = bench::ProcessCpuMicros() - cpu0;
        wallNs = bench::NowNanos() - wall0;
    }
    if (intervalsMs.empty()) return state.SkipWithError("the animation drew no second frame");
    const auto [lo, hi] = std::minmax_element(intervalsMs.begin(), intervalsMs.end());
    state.counters["frames"] = double(intervalsMs.size() + 1);
    state.counters["interval_min_ms"] = *lo;
    state.counters["interval_p50_ms"] = Percentile(intervalsMs, 0.50);
    state.counters["interval_p99_ms"] = Percentile(intervalsMs, 0.99);
    state.counters["interval_max_ms"] = *hi;
    // Intervals that read as 16 or 17 on the millisecond clock.
    state.counters["in_16_17_ms_pct"] =
        100.0 * double(std::count_if(intervalsMs.begin(), intervalsMs.end(),
                                     [](double v) { return v >= 15.5 && v < 17.5; })) /
        double(intervalsMs.size());
    state.counters["tick_p99_ms"] = Percentile(ticksMs, 0.99);
    state.counters["tick_max_ms"] = *std::max_element(ticksMs.begin(), ticksMs.end());
    state.counters["cpu_pct_of_core"] = 100.0 * double(cpuUs) * 1000.0 / double(wallNs);
}

struct ExeRun {
    double steadyPct = -1;    // over the steady window, start-up left out
    double lifePct = -1;      // over the whole life, by getrusage of the child
    double lifeMs = 0;
    int status = 0;
};

// Runs the executable in saver mode: kWarmUpMs for its start-up, kRunMs
// measured, then a mouse movement (headless: by its script) or SIGTERM
// (SDL) ends it.
ExeRun RunExecutable(const std::string& display, const std::string& windowsDir) {
    ExeRun run;
    const std::string script = windowsDir + "/wake.script";
    bench::WriteFile(script, "wait " + std::to_string(kWarmUpMs + kRunMs + 200) + "\nmove 10 10\nmove 300 300\n");
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const int64_t t0 = bench::NowNanos();
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        setenv("TESSALY_DISPLAY", display.c_str(), 1);
        setenv("TESSALY_WINDIR", windowsDir.c_str(), 1);
        setenv("TESSALY_ROOT", windowsDir.c_str(), 1);
        setenv("TESSALY_CLOCK", "real", 1);
        setenv("TESSALY_SCRIPT", script.c_str(), 1);
        execl(TESSALY_EXE, TESSALY_EXE, "/s", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
    const int64_t cpu0 = bench::ProcessCpuNanos(child), w0 = bench::NowNanos();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
    const int64_t cpu1 = bench::ProcessCpuNanos(child), w1 = bench::NowNanos();
    if (cpu0 >= 0 && cpu1 >= 0) run.steadyPct = 100.0 * double(cpu1 - cpu0) / double(w1 - w0);
    if (display == "sdl") kill(child, SIGTERM);    // on a real display it would wait for real input
    waitpid(child, &run.status, 0);
    run.lifeMs = double(bench::NowNanos() - t0) / 1e6;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    const double cpu = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
    run.lifePct = 100.0 * cpu / (run.lifeMs * 1000.0);
    return run;
}

void BM_ExecutableCpu(benchmark::State& state, bool sdl) {
    if (sdl) {
        std::string reason;
        if (!bench::HaveDisplay(reason)) return state.SkipWithError(reason.c_str());
    }
    bench::TempDir dir;
    ExeRun run;
    for (auto _ : state) run = RunExecutable(sdl ? "sdl" : "headless", dir.path());
    if (run.steadyPct < 0) return state.SkipWithError("could not start or watch the executable");
    if (!sdl && !(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0))
        return state.SkipWithError("the saver did not end with 0 after the wake-up move");
    state.counters["cpu_pct_of_core"] = run.steadyPct;
    state.counters["cpu_pct_whole_life"] = run.lifePct;
    state.counters["life_ms"] = run.lifeMs;
}

void Register(const std::string& name) {
    const bool sdl = name.ends_with("_sdl");
    if (name.starts_with("frames"))
        benchmark::RegisterBenchmark(("BM_RealClockFrames/" + name.substr(7)).c_str(), BM_RealClockFrames, sdl)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    else
        benchmark::RegisterBenchmark(("BM_ExecutableCpu/" + name.substr(4)).c_str(), BM_ExecutableCpu, sdl)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunCases(argc, argv, {"frames_headless", "frames_sdl", "exe_headless", "exe_sdl"}, Register);
}
