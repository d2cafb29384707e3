// bench_wake.cpp - a wake: from the input event reaching the platform to
// the saver window hidden.  Each sample is a fresh saver in a child process
// of its own (the saver's static data lives for the whole process).
//
// The input is handed to the platform the way the display pump hands it
// host input; the window is seen hidden by a subclass of the saver window
// that times the return of its WM_CLOSE.  Two saver states: the demo module
// started (the saver waits in GetMessage), and the fallback animation on
// the virtual clock (its frame wait costs no time, so what is measured is
// the program's and the platform's own work, two frames of it: one takes
// the input, the next the close it posted).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/src/internal/faults.h"
#include "platform/src/user/task.h"
#include "shell/exports.h"
#include "shell/shell.h"

namespace {

constexpr int kSamples = 40;

int64_t g_hiddenAt;    // when WM_CLOSE returned with the window hidden
bool g_startDemo;      // the demo module "starts": LoadModule succeeds without a module

LRESULT CALLBACK WakeTimingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = SCREENSAVERPROC(hwnd, msg, wParam, lParam);
    if (msg == WM_CLOSE && !g_hiddenAt && !IsWindowVisible(hwnd)) g_hiddenAt = bench::NowNanos();
    return r;
}

INT PASCAL EntryWithFaults(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show) {
    if (g_startDemo) {
        plat::FaultPlan plan;
        plan.code = 32;    // the first result of a started module
        plat::ArmFault(plat::Fault::LoadModule, plan);
    }
    return SaverMain(instance, previous, commandLine, show);
}

enum class Input { Key, Button, Move };

// One wake of a fresh saver; seconds from the input to the window hidden.
template <bool startDemo, Input input>
double OneWake() {
    g_startDemo = startDemo;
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
    plat::Session session(image, o);
    session.Start();
    const bool animating = plat::task::LastWait() == plat::task::Wait::Polling;
    if (animating == startDemo || !SaverWindow) return -1;
    session.Call([] {
        SetWindowLong(SaverWindow, GWL_WNDPROC, LONG(MakeProcInstance(WakeTimingProc, SaverInstance)));
    });
    session.Move(200, 200);    // the first position seen: the origin of the mouse rule
    if (!IsWindowVisible(SaverWindow)) return -1;
    g_hiddenAt = 0;
    const int64_t t0 = bench::NowNanos();
    switch (input) {
    case Input::Key: session.KeyDown('A'); break;
    case Input::Button: session.Press(plat::Button::Left); break;
    case Input::Move: session.Move(210, 200); break;
    }
    if (!g_hiddenAt) return -1;
    return double(g_hiddenAt - t0) / 1e9;
}

void BM_Wake(benchmark::State& state, double (*sample)()) {
    for (auto _ : state) {
        const double seconds = bench::InChild(sample);
        if (seconds < 0) return state.SkipWithError("the saver did not hide its window after the input");
        state.SetIterationTime(seconds);
    }
}

#define WAKE(name, demo, input)                                                                     \
    BENCHMARK_CAPTURE(BM_Wake, name, &OneWake<demo, input>)                                         \
        ->UseManualTime()                                                                           \
        ->Iterations(kSamples)                                                                      \
        ->Unit(benchmark::kMicrosecond)

WAKE(demo_running_key, true, Input::Key);
WAKE(demo_running_button, true, Input::Button);
WAKE(demo_running_move, true, Input::Move);
WAKE(fallback_animation_key, false, Input::Key);
WAKE(fallback_animation_move, false, Input::Move);

}  // namespace

BENCHMARK_MAIN();
