// bench_frame.cpp - one frame of the fallback animation (erase the old
// rectangle, draw the text, present) at 640 x 480 and at 3840 x 2160, on
// the headless display and on SDL.  The frame touches only the text's
// rectangle, so its cost must not grow with the screen.
//
// The saver runs with no demo module to start, on the virtual clock, so its
// frame wait costs no time; each Resume of its task runs exactly one frame
// (the frame ends in the PeekMessage that finds nothing and hands over).
// The time is the whole frame's, both tasks and the handovers between
// them; so is the CPU column, the program's task being a fiber on the
// display pump's thread, and program_cpu_us is the program's share (its
// frame's drawing and messages), its turns timed on the thread's CPU clock.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "platform/src/internal/backend.h"
#include "platform/src/internal/surface.h"
#include "platform/src/user/task.h"
#include "platform/src/gdi/screen.h"
#include "platform/src/backend/backends.h"

namespace {

struct Case {
    const char* name;
    bool sdl;
    int width, height;
};
constexpr Case kCases[] = {
    {"headless_640x480", false, 640, 480},
    {"headless_3840x2160", false, 3840, 2160},
    {"sdl_640x480", true, 640, 480},
    {"sdl_3840x2160", true, 3840, 2160},
};

// One saver per process (see RunCases), made at the first run of the benchmark.
struct Saver {
    std::unique_ptr<plat::Session> session;
    plat::Backend* backend = nullptr;
    std::string error;
};

int64_t CpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The frame on the processor this process runs on: the host's moving it
// between processors varies with the machine's other work far more than
// the frame's own cost.
void StayOnThisProcessor() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

Saver& TheSaver(const Case& c) {
    static Saver s = [&] {
        Saver saver;
        StayOnThisProcessor();
        plat::SessionOptions o;
        o.commandLine = "/s";
        o.screenWidth = c.width;
        o.screenHeight = c.height;
        std::unique_ptr<plat::Backend> backend;
        if (c.sdl) {
            if (!bench::HaveDisplay(saver.error)) return saver;
            plat::BackendOptions bo;
            bo.width = c.width;
            bo.height = c.height;
            bo.sizeGiven = true;
            backend = plat::backend::MakeSdlBackend(bo, saver.error);
            if (!backend) return saver;
            o.headless = false;
        } else {
            backend = plat::backend::MakeHeadlessBackend(plat::BackendOptions{c.width, c.height});
        }
        saver.backend = backend.get();
        saver.session = std::make_unique<plat::Session>(plat::ProgramImage(), o);
        saver.session->UseBackend(std::move(backend));
        saver.session->Start();
        if (plat::user::task::LastWait() != plat::user::task::Wait::Polling)
            saver.error = "the saver is not running its fallback animation";
        return saver;
    }();
    return s;
}

void BM_FallbackFrame(benchmark::State& state, Case c) {
    Saver& saver = TheSaver(c);
    if (!saver.error.empty()) return state.SkipWithError(saver.error.c_str());
    plat::gdi::Screen& screen = plat::gdi::TheScreen();
    std::vector<plat::InputEvent> events;
    // The start-up's whole-screen damage goes out before the timing.
    saver.backend->Present(screen.surface, screen.TakeDamage());
    int64_t presentedPixels = 0;
    int64_t programCpu = 0;
    for (auto _ : state) {
        const int64_t turn = CpuNanos();
        plat::user::task::Resume();
        programCpu += CpuNanos() - turn;
        events.clear();
        saver.backend->PollInput(events, 0);
        const plat::Damage damage = screen.TakeDamage();
        for (const plat::Rect& r : damage.AllBoxes()) presentedPixels += int64_t(r.width()) * r.height();
        saver.backend->Present(screen.surface, damage);
    }
    const double frames = double(state.iterations());
    state.counters["program_cpu_us"] = double(programCpu) / 1e3 / frames;
    state.counters["damage_px_per_frame"] = double(presentedPixels) / frames;
    state.counters["screen_px"] = double(c.width) * c.height;
}

void Register(const std::string& name) {
    for (const Case& c : kCases)
        if (name == c.name)
            benchmark::RegisterBenchmark(("BM_FallbackFrame/" + name).c_str(), BM_FallbackFrame, c)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    for (const Case& c : kCases) names.push_back(c.name);
    return bench::RunCases(argc, argv, names, Register);
}
