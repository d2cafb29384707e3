// bench_messages.cpp - a program posts a message to its own window, takes
// it back with GetMessage and dispatches it: messages per second through
// the platform's queue.
#include <benchmark/benchmark.h>

#include <functional>

#include "bench_support.h"

namespace {

constexpr UINT kBenchMessage = WM_USER + 1;
constexpr int kBatch = 1000;    // round trips per Call into the program's task

HWND g_window;
long g_handled;

LONG CALLBACK BenchWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kBenchMessage) {
        ++g_handled;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Creates one window and waits in its message loop; the benchmark runs its
// round trips inside the task, where GetMessage finds the posted message
// at once and never has to hand over.
INT PASCAL BenchMain(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = BenchWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = "TessalyBench";
    if (!RegisterClass(&wc)) return 1;
    g_window = CreateWindow("TessalyBench", "bench", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, instance, nullptr);
    if (!g_window) return 1;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

void BM_PostGetDispatch(benchmark::State& state) {
    static const plat::ModuleImage image = bench::PlainImage("BENCHMSG", &BenchMain);
    plat::Session session(image, plat::SessionOptions{});
    session.Start();
    if (!g_window) return state.SkipWithError("the benchmark's window was not created");
    g_handled = 0;
    for (auto _ : state) {
        session.Call([] {
            MSG msg;
            for (int i = 0; i < kBatch; ++i) {
                PostMessage(g_window, kBenchMessage, WPARAM(i), 0);
                GetMessage(&msg, 0, 0, 0);
                DispatchMessage(&msg);
            }
        });
    }
    if (g_handled != long(state.iterations()) * kBatch) state.SkipWithError("a posted message was not dispatched");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    state.counters["msgs_per_s"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["ns_per_msg"] = benchmark::Counter(double(state.iterations()) * kBatch,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The counters are wall-clock rates: the work is the program's task's, a fiber of its own.
}
BENCHMARK(BM_PostGetDispatch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
