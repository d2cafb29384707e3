// bench_wake.cpp - a wake: from the input event reaching the platform to
// the saver window hidden.  Each sample is a fresh saver in a child process
// of its own (the saver's static data lives for the whole process).
//
// The input is handed to the platform's input calls inside the program's
// task, as the display pump hands over host input; the window is seen hidden by a subclass of the saver window
// that times the return of its WM_CLOSE.  Three saver states: a demo module
// started (LoadModule succeeds without a module: the saver waits in
// GetMessage), the sample demo module running in its own process and
// drawing, and the fallback animation on the virtual clock (its frame wait
// costs no time, so what is measured is the program's and the platform's
// own work, two frames of it: one takes the input, the next the close it
// posted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/user/input.h"
#include "platform/src/user/task.h"
#include "shell/exports.h"
#include "shell/shell.h"

namespace {

constexpr int kSamples = 40;
constexpr double kCounterScale = 1e6;    // the median and max counters are in microseconds

int64_t g_closeAt;     // when WM_CLOSE reached the saver window: the wake was decided
int64_t g_hiddenAt;    // when WM_CLOSE returned with the window hidden
enum class Demo { Started, Sample, Missing };
Demo g_demo;

LRESULT CALLBACK WakeTimingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE && !g_closeAt) g_closeAt = bench::NowNanos();
    const LRESULT r = SCREENSAVERPROC(hwnd, msg, wParam, lParam);
    if (msg == WM_CLOSE && !g_hiddenAt && !IsWindowVisible(hwnd)) g_hiddenAt = bench::NowNanos();
    return r;
}

INT PASCAL EntryWithFaults(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show) {
    if (g_demo == Demo::Started) {
        plat::kernel::FaultPlan plan;
        plan.code = 32;    // the first result of a started module
        plat::kernel::ArmFault(plat::kernel::Fault::LoadModule, plan);
    }
    return SaverMain(instance, previous, commandLine, show);
}

enum class Input { Key, Button, Move };

// One wake of a fresh saver: seconds from the input to the window hidden,
// and to WM_CLOSE reaching the window (the wake decided, the hiding to come).
template <Demo demo, Input input, int width = 640, int height = 480>
bench::Sample OneWake() {
    g_demo = demo;
    static plat::ModuleImage image = [] {
        plat::ModuleImage copy = plat::ProgramImage();
        copy.entry = &EntryWithFaults;
        return copy;
    }();
    bench::TempDir dir;
    // The wake check reads PWProtected afresh from the settings file.
    bench::WriteFile(dir.path() + "/control.ini", "[Screen Saver.Tessaly]\r\nPWProtected=0\r\n");
    plat::SessionOptions o;
    o.commandLine = "/s";
    o.windowsDir = dir.path();
    o.screenWidth = width;
    o.screenHeight = height;
    // Drive C: is the build folder, which holds the sample \ssquil.ssv that
    // an empty DemoPath names.
    if (demo == Demo::Sample) o.root = TESSALY_BUILD_DIR;
    plat::Session session(image, o);
    session.Start();
    const bool animating = plat::user::task::LastWait() == plat::user::task::Wait::Polling;
    if (animating != (demo == Demo::Missing) || !SaverWindow) return {-1, 0};
    if (demo == Demo::Sample) session.Wait(200);    // the module draws
    session.Call([] {
        SetWindowLong(SaverWindow, GWL_WNDPROC, LONG(MakeProcInstance(WakeTimingProc, SaverInstance)));
    });
    session.Move(200, 200);    // the first position seen: the origin of the mouse rule
    if (!IsWindowVisible(SaverWindow)) return {-1, 0};
    g_hiddenAt = g_closeAt = 0;
    // The input reaches the platform as the display pump hands it over, in
    // the program's task; the program then runs on until it waits again.
    static int64_t t0;
    session.Call([] {
        t0 = bench::NowNanos();
        switch (input) {
        case Input::Key: plat::user::InjectKey('A', true); break;
        case Input::Button: plat::user::InjectButton(0, true); break;
        case Input::Move: plat::user::InjectMouseMove(210, 200); break;
        }
    });
    if (!g_hiddenAt || !g_closeAt) return {-1, 0};
    return {double(g_hiddenAt - t0) / 1e9, double(g_closeAt - t0) / 1e9};
}

void BM_Wake(benchmark::State& state, bench::Sample (*sample)()) {
    std::vector<double> samples, toClose;
    for (auto _ : state) {
        const bench::Sample s = bench::InChild(sample);
        if (s.seconds < 0) return state.SkipWithError("the saver did not hide its window after the input");
        state.SetIterationTime(s.seconds);
        samples.push_back(s.seconds * kCounterScale);
        toClose.push_back(s.extra * kCounterScale);
    }
    std::sort(samples.begin(), samples.end());
    std::sort(toClose.begin(), toClose.end());
    state.counters["median"] = samples[samples.size() / 2];
    state.counters["max"] = samples.back();
    state.counters["median_to_close"] = toClose[toClose.size() / 2];
}

#define WAKE(name, ...)                                                                             \
    BENCHMARK_CAPTURE(BM_Wake, name, &OneWake<__VA_ARGS__>)                                         \
        ->UseManualTime()                                                                           \
        ->Iterations(kSamples)                                                                      \
        ->Unit(benchmark::kMicrosecond)

WAKE(demo_started_key, Demo::Started, Input::Key);
WAKE(demo_started_button, Demo::Started, Input::Button);
WAKE(demo_started_move, Demo::Started, Input::Move);
WAKE(sample_module_key, Demo::Sample, Input::Key);
WAKE(sample_module_move, Demo::Sample, Input::Move);
WAKE(fallback_animation_key, Demo::Missing, Input::Key);
WAKE(fallback_animation_move, Demo::Missing, Input::Move);
WAKE(demo_started_key_3840x2160, Demo::Started, Input::Key, 3840, 2160);
WAKE(fallback_animation_key_3840x2160, Demo::Missing, Input::Key, 3840, 2160);

}  // namespace

BENCHMARK_MAIN();
