// bench_startup.cpp - start-up to a covered screen: from the platform's
// start (the display opened, the session made) to the first frame
// presented with the saver's black window over the whole screen.  Each
// sample is a fresh process, as a start of the saver is.
//
// Two saver paths: no demo module in DemoPath (the fallback animation
// starts; its first frame is presented), and a demo module that starts
// (LoadModule succeeds without a module, so no other process is timed).
// Headless at the default 640 x 480 and at 3840 x 2160; SDL opens a
// full-screen window over the host screen, as the executable does in saver
// mode (its size is the host screen's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <memory>
#include <string>

#include "bench_support.h"
#include "platform/src/internal/backend.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/internal/surface.h"
#include "shell/shell.h"
#include "platform/src/gdi/screen.h"
#include "platform/src/backend/backends.h"

namespace {

constexpr int kSamples = 20;
constexpr double kCounterScale = 1e3;    // the median and max counters are in milliseconds

bool g_startDemo;

INT PASCAL EntryWithFaults(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show) {
    if (g_startDemo) {
        plat::kernel::FaultPlan plan;
        plan.code = 32;    // the first result of a started module
        plat::kernel::ArmFault(plat::kernel::Fault::LoadModule, plan);
    }
    return SaverMain(instance, previous, commandLine, show);
}

// Black in the four corners and the middle of each edge: the saver's window
// covers the screen (the desktop's colour would show otherwise).
bool Covered(const plat::Surface& s) {
    const int xs[] = {0, s.width / 2, s.width - 1};
    const int ys[] = {0, s.height / 2, s.height - 1};
    for (int x : xs)
        for (int y : ys)
            if ((x != s.width / 2 || y != s.height / 2) && s.at(x, y) != 0) return false;
    return true;
}

template <bool sdl, bool startDemo, int width = 640, int height = 480>
bench::Sample OneStart() {
    g_startDemo = startDemo;
    static plat::ModuleImage image = [] {
        plat::ModuleImage copy = plat::ProgramImage();
        copy.entry = &EntryWithFaults;
        return copy;
    }();
    bench::TempDir dir;
    const int64_t t0 = bench::NowNanos();
    plat::SessionOptions o;
    o.commandLine = "/s";
    o.windowsDir = dir.path();
    std::unique_ptr<plat::Backend> backend;
    if (sdl) {
        std::string error;
        plat::BackendOptions bo;
        bo.desktopSized = true;
        backend = plat::backend::MakeSdlBackend(bo, error);
        if (!backend) return {-1, 0};
        o.headless = false;
        o.realClock = true;
    } else {
        o.screenWidth = width;
        o.screenHeight = height;
        backend = plat::backend::MakeHeadlessBackend(plat::BackendOptions{width, height});
    }
    const int64_t opened = bench::NowNanos();
    plat::Backend* b = backend.get();
    plat::Session session(image, o);
    session.UseBackend(std::move(backend));
    session.Start();
    plat::gdi::Screen& screen = plat::gdi::TheScreen();
    b->Present(screen.surface, screen.TakeDamage());
    const int64_t t1 = bench::NowNanos();
    if (!SaverWindow || !IsWindowVisible(SaverWindow) || !Covered(screen.surface)) return {-1, 0};
    return {double(t1 - t0) / 1e9, double(opened - t0) / 1e9};
}

void BM_StartUp(benchmark::State& state, bench::Sample (*sample)(), bool sdl) {
    if (sdl) {
        std::string reason;
        if (!bench::HaveDisplay(reason)) return state.SkipWithError(reason.c_str());
    }
    std::vector<double> samples, opening;    // opening: the display backend's share
    for (auto _ : state) {
        const bench::Sample s = bench::InChild(sample);
        if (s.seconds < 0) return state.SkipWithError("the saver did not cover the screen");
        state.SetIterationTime(s.seconds);
        samples.push_back(s.seconds * kCounterScale);
        opening.push_back(s.extra * kCounterScale);
    }
    std::sort(samples.begin(), samples.end());
    std::sort(opening.begin(), opening.end());
    state.counters["median"] = samples[samples.size() / 2];
    state.counters["max"] = samples.back();
    state.counters["median_display_open"] = opening[opening.size() / 2];
}

#define START_UP(name, sdl, ...)                                                                    \
    BENCHMARK_CAPTURE(BM_StartUp, name, &OneStart<sdl, __VA_ARGS__>, sdl)                           \
        ->UseManualTime()                                                                           \
        ->Iterations(kSamples)                                                                      \
        ->Unit(benchmark::kMillisecond)

START_UP(headless_fallback_animation, false, false);
START_UP(headless_demo_started, false, true);
START_UP(headless_fallback_animation_3840x2160, false, false, 3840, 2160);
START_UP(sdl_fallback_animation, true, false);
START_UP(sdl_demo_started, true, true);

}  // namespace

BENCHMARK_MAIN();
