// bench_screen.cpp - what a running saver costs on a real X server, seen
// from outside: the `tessaly` executable in saver mode with the sample
// module, the same with no module (the fallback line), and a peer's tile
// animation (xscreensaver's popsquares, on the root window, at its own
// 25 ms a frame and at the saver's 16 ms), each on a private Xvfb of the
// screen size measured.
//
// CPU: the whole process tree of the saver (its module included) and the
// X server, from /proc (schedstat of every thread), over kRunMs after
// kWarmUpMs of start-up, with the times the saver's threads were put on a
// CPU (context switches) per frame shown.  Frames shown: counted at the X
// server, by a damage watcher on the root window; the changes of one frame
// come within a few milliseconds, so damage reports closer together than
// kFrameGapMs are one frame.  Pixels changed: for the sample module, what its frames
// filled or had copied, per frame of its life (TESSALY_STATS) times the
// frames shown a second: the X server damages a request of many fills by
// their bounding box, which counts the gaps between the tiles too; for the
// peer, the damaged area at the X server (one square a request).
// Frames drawn: the module frames the saver took (TESSALY_STATS).  Memory:
// RSS and PSS of the saver's tree (PSS counts a shared page once, split
// among the processes mapping it).
//
// The floor, at 1920x1080: the X server with the damage watcher and no
// other client, and the least a client can do for the fallback line's
// frames (a child of the benchmark that fills two rectangles of the
// line's size on a window over the screen through Xlib, 62.5 times a
// second), so that the saver's own share is seen against them.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int kWarmUpMs = 2000;
constexpr int kRunMs = 5000;
constexpr int kFrameGapMs = 4;
constexpr const char* kPeer = "/usr/libexec/xscreensaver/popsquares";
constexpr const char* kFloorClientOption = "--floor-client=";    // DISPLAY-NUMBER

enum class Who { Sample, Fallback, Peer, PeerAtOurRate, Idle, Floor };

struct Size {
    int width, height;
};

// --- processes ---------------------------------------------------------------

using bench::Spawn;
using bench::Stop;

// The floor client: a window over the screen, black, and each frame the
// line's old place filled black and its new one white, 16 ms apart, until
// it is ended.  The benchmark runs it as a process of its own
// (kFloorClientOption).
[[noreturn]] void RunFloorClient(int display) {
    char name[16];
    std::snprintf(name, sizeof name, ":%d", display);
    Display* d = XOpenDisplay(name);
    if (!d) _exit(1);
    const int screen = DefaultScreen(d);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, screen);
    const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen),
                                   0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, w);
    const GC gc = XCreateGC(d, w, 0, nullptr);
    constexpr int kLineW = 93, kLineH = 18, kFrameNs = 16'000'000;    // the line's rectangle and pace
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0;; i++) {
        XSetForeground(d, gc, BlackPixel(d, screen));
        XFillRectangle(d, w, gc, 100 + (i + 499) % 500, 100, kLineW, kLineH);
        XSetForeground(d, gc, WhitePixel(d, screen));
        XFillRectangle(d, w, gc, 100 + i % 500, 100, kLineW, kLineH);
        XFlush(d);
        next.tv_nsec += kFrameNs;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// --- frames at the X server -------------------------------------------------

class FrameCounter {
public:
    explicit FrameCounter(int display) {
        char name[16];
        std::snprintf(name, sizeof name, ":%d", display);
        name_ = name;
    }
    ~FrameCounter() { Finish(); }
    // Stops watching and closes the connection (before the server ends).
    void Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Start() {
        // A busy machine may take a moment to let a new server's first client in.
        int error;
        for (int i = 0; i < 50; i++) {
            dpy_ = XOpenDisplay(name_.c_str());
            if (dpy_ && XDamageQueryExtension(dpy_, &eventBase_, &error) && XFixesQueryExtension(dpy_, &error, &error))
                break;
            if (dpy_) XCloseDisplay(dpy_);
            dpy_ = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!dpy_) return false;
        damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_), XDamageReportNonEmpty);
        region_ = XFixesCreateRegion(dpy_, nullptr, 0);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    // Frames and pixels since the start.
    int64_t frames() const { return frames_; }
    int64_t pixels() const { return pixels_; }
    // Moves the pointer across the screen: input that wakes a saver.
    void Nudge() {
        std::lock_guard<std::mutex> lock(mutex_);
        XWarpPointer(dpy_, None, DefaultRootWindow(dpy_), 0, 0, 0, 0, 10, 10);
        XWarpPointer(dpy_, None, DefaultRootWindow(dpy_), 0, 0, 0, 0, 300, 300);
        XFlush(dpy_);
    }

private:
    void Run() {
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (!stop_) {
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, 20);
            std::lock_guard<std::mutex> lock(mutex_);
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != eventBase_ + XDamageNotify) continue;
                XDamageSubtract(dpy_, damage_, None, region_);
                int count = 0;
                XRectangle* rects = XFixesFetchRegion(dpy_, region_, &count);
                int64_t area = 0;
                for (int i = 0; i < count; i++) area += int64_t(rects[i].width) * rects[i].height;
                if (rects) XFree(rects);
                auto now = std::chrono::steady_clock::now();
                if (now - last >= std::chrono::milliseconds(kFrameGapMs)) frames_++;
                pixels_ += area;
                last = now;
            }
        }
        XCloseDisplay(dpy_);
    }

    std::string name_;
    Display* dpy_ = nullptr;
    int eventBase_ = 0;
    Damage damage_ = 0;
    XserverRegion region_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> frames_{0}, pixels_{0};
};

// --- one case ---------------------------------------------------------------

std::string TessalyPath() {
    const char* v = std::getenv("BENCH_TESSALY");    // another build's, to compare
    return v && *v ? v : TESSALY_EXE;
}

// A figure the saver wrote at its end; -1 when missing.
int64_t SaverStat(const std::string& statsFile, const std::string& name) {
    std::ifstream in(statsFile);
    std::string key;
    int64_t value = -1;
    while (in >> key >> value)
        if (key == name) return value;
    return -1;
}

void BM_Screen(benchmark::State& state, Who who, Size size) {
    const bool peer = who == Who::Peer || who == Who::PeerAtOurRate;
    if (peer && access(kPeer, X_OK) != 0) return state.SkipWithError("no popsquares (xscreensaver-data)");
    pid_t xvfb = -1;
    const int display = bench::StartXvfb(size.width, size.height, &xvfb);
    if (display < 0) {
        Stop(xvfb);
        return state.SkipWithError("no Xvfb");
    }
    bench::TempDir dir;
    const std::string stats = dir.path() + "/stats";
    std::vector<std::string> env = {"DISPLAY=:" + std::to_string(display)};
    std::vector<std::string> argv;
    if (who == Who::Peer) {
        argv = {kPeer, "-root"};
    } else if (who == Who::PeerAtOurRate) {
        // Its own pace is 25 ms a frame; at the saver's 16 ms the two are
        // seen doing the same number of frames.
        argv = {kPeer, "-root", "-delay", "16000"};
    } else {
        argv = {TessalyPath(), "/s"};
        env.insert(env.end(), {"TESSALY_DISPLAY=sdl", "TESSALY_CLOCK=real", "TESSALY_WINDIR=" + dir.path(),
                               "TESSALY_STATS=" + stats});
        // Drive C: in the private folder: no module there, the fallback line.
        if (who == Who::Fallback) env.push_back("TESSALY_ROOT=" + dir.path());
    }
    FrameCounter counter(display);
    if (!counter.Start()) {
        counter.Finish();
        Stop(xvfb);
        return state.SkipWithError("no damage extension on the X server");
    }
    if (who == Who::Floor) argv = {"/proc/self/exe", kFloorClientOption + std::to_string(display)};
    const pid_t saver = who == Who::Idle ? -1 : Spawn(argv, env);
    double cpuPct = 0, xPct = 0, shown = 0, changed = 0, rssMb = 0, pssMb = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
        const std::vector<pid_t> tree = saver > 0 ? bench::ProcessTree(saver) : std::vector<pid_t>{};
        const bench::SchedTotals c0 = bench::SchedOf(tree), x0 = bench::SchedOf({xvfb});
        const int64_t t0 = bench::NowNanos(), f0 = counter.frames(), p0 = counter.pixels();
        std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
        const bench::SchedTotals c1 = bench::SchedOf(tree), x1 = bench::SchedOf({xvfb});
        const int64_t t1 = bench::NowNanos(), f1 = counter.frames(), p1 = counter.pixels();
        cpuPct = 100.0 * double(c1.cpuNanos - c0.cpuNanos) / double(t1 - t0);
        xPct = 100.0 * double(x1.cpuNanos - x0.cpuNanos) / double(t1 - t0);
        // Context switches of the saver's tree per frame shown: the fixed
        // cost of a frame on a host where a wake-up costs more than a fill.
        if (f1 > f0) state.counters["switches_per_frame"] = double(c1.runs - c0.runs) / double(f1 - f0);
        shown = double(f1 - f0) * 1e9 / double(t1 - t0);
        changed = double(p1 - p0) * 1e9 / double(t1 - t0);
        for (pid_t pid : tree) {
            rssMb += double(bench::ProcKb(pid, "status", "VmRSS:")) / 1024.0;
            pssMb += double(bench::ProcKb(pid, "smaps_rollup", "Pss:")) / 1024.0;
        }
        state.counters["module_processes"] = tree.empty() ? 0 : double(tree.size() - 1);
    }
    // A saver ends on a mouse movement and writes out the module frames it
    // took; every frame shown in its whole life is counted beside them.
    const bool tessaly = who == Who::Sample || who == Who::Fallback;
    if (tessaly) counter.Nudge();
    int status = -1;
    for (int i = 0; tessaly && i < 300 && waitpid(saver, &status, WNOHANG) != saver; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (status == -1) Stop(saver);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t drawn = SaverStat(stats, "module_frames"), shownInLife = counter.frames();
    const int64_t modulePixels = SaverStat(stats, "module_pixels");
    const int64_t lateWaits = SaverStat(stats, "late_waits");
    if (drawn > 0 && lateWaits >= 0) state.counters["late_waits_per_frame"] = double(lateWaits) / double(drawn);
    state.counters["x_damage_px_per_s"] = changed;
    if (drawn > 0 && modulePixels >= 0) changed = double(modulePixels) / double(drawn) * shown;
    counter.Finish();
    Stop(xvfb);

    state.counters["cpu_pct"] = cpuPct;
    state.counters["x_cpu_pct"] = xPct;
    state.counters["total_cpu_pct"] = cpuPct + xPct;
    state.counters["frames_shown_per_s"] = shown;
    state.counters["changed_px_per_s"] = changed;
    // Nanoseconds of CPU, saver and X server together, per pixel changed on the screen.
    state.counters["cpu_ns_per_changed_px"] = changed > 0 ? (cpuPct + xPct) * 1e7 / changed : 0;
    // Microseconds of CPU, saver and X server together, per frame shown: how
    // savers running at different paces compare frame for frame.
    state.counters["cpu_us_per_frame"] = shown > 0 ? (cpuPct + xPct) * 1e4 / shown : 0;
    state.counters["rss_mb"] = rssMb;
    state.counters["pss_mb"] = pssMb;
    state.counters["surface_mb"] = double(size.width) * size.height * 4 / (1024.0 * 1024.0);
    state.counters["frames_shown_in_life"] = double(shownInLife);
    if (drawn >= 0) state.counters["module_frames_in_life"] = double(drawn);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t optionLength = std::strlen(kFloorClientOption);
    if (argc == 2 && std::strncmp(argv[1], kFloorClientOption, optionLength) == 0)
        RunFloorClient(std::atoi(argv[1] + optionLength));
    const std::pair<Who, const char*> whos[] = {{Who::Sample, "sample"}, {Who::Fallback, "fallback"},
                                                {Who::Peer, "popsquares"}, {Who::PeerAtOurRate, "popsquares16ms"}};
    const Size sizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};
    auto add = [](Who who, const char* name, Size s) {
        benchmark::RegisterBenchmark(
            ("BM_Screen/" + std::string(name) + "_" + std::to_string(s.width) + "x" + std::to_string(s.height)).c_str(),
            BM_Screen, who, s)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    for (Size s : sizes)
        for (auto [who, name] : whos) add(who, name, s);
    add(Who::Idle, "xidle", sizes[1]);
    add(Who::Floor, "xfloor", sizes[1]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
