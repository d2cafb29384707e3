// bench_cover.cpp - how fast the saver covers the screen and uncovers it,
// measured at the X server, side by side with a peer blanking saver.
//
// A private Xvfb (1920x1080, nothing else on it) with its root painted
// magenta, a colour no saver uses.  A watcher, a client of its own, sees
// the first map of a screen-sized window (SubstructureNotify on the root)
// and reads small patches of the root (the four corners and the middle)
// in a tight loop:
//   launch to map        the saver process started -> its window mapped
//   launch to covered    ... -> no patch shows magenta
//   map to covered       how long the mapped window left the desktop showing
//   input to uncovered   a key pressed (XTest, as a keyboard would) -> every
//                        patch magenta again
// Tessaly: `tessaly /s` started afresh each time (no password), with its
// demo module and without (its fallback line).  The peer: xscreensaver in its blank mode,
// its daemon running (as nobody when we are root, since it shows a notice at
// every wake for root), activated with `xscreensaver-command -activate`
// (that command's start is the launch); it ignores input for a moment after
// it blanks, so the key comes later than for tessaly.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int kPatch = 8;
// Between two looks: the X server serves its other clients too (a watcher
// that asks without pause starves them).
constexpr auto kLookPause = std::chrono::microseconds(250);
constexpr int kTessalyRuns = 20;
constexpr int kPeerRuns = 8;
constexpr int64_t kGiveUpNs = 10'000'000'000;
constexpr int kTessalySettleMs = 300;    // covered, then the key
constexpr int kPeerSettleMs = 3000;      // the peer takes no input right after it blanks
constexpr const char* kPeer = "/usr/bin/xscreensaver";
constexpr const char* kPeerCommand = "/usr/bin/xscreensaver-command";
// The peer refuses to run its hacks as root and then shows a notice at every
// wake: as root, it runs as nobody.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;

std::vector<std::string> AsPeerUser(std::vector<std::string> argv) {
    if (getuid() != 0) return argv;
    const std::string id = std::to_string(kNobody);
    argv.insert(argv.begin(), {kSetpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    return argv;
}

double Ms(int64_t ns) { return double(ns) / 1e6; }

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    // This process's environment, with the extra variables set or replaced.
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extraEnv) replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced) env.push_back(kv);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
}

// Xvfb on a free display, which it picks itself and names through a pipe.
class PrivateX {
public:
    PrivateX() {
        const int number = bench::StartXvfb(kScreenW, kScreenH, &pid_);
        if (number >= 0) display_ = ":" + std::to_string(number);
    }
    ~PrivateX() { EndProcess(pid_); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The watcher: our own client of the X server.
class Watcher {
public:
    explicit Watcher(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_) return;
        root_ = DefaultRootWindow(dpy_);
        XSelectInput(dpy_, root_, SubstructureNotifyMask);
        key_ = XKeysymToKeycode(dpy_, XK_a);
    }
    ~Watcher() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }

    void PaintDesktop() {
        // The pointer away from the patches: a cursor drawn there is no window.
        XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, kScreenW / 4, kScreenH / 4);
        XSetWindowBackground(dpy_, root_, kMagenta);
        XClearWindow(dpy_, root_);
        XSync(dpy_, True);   // and forget the events so far
    }

    // What the patches show: how many of their pixels are black (the
    // cover), how many the desktop (magenta, or a saver's dimmed picture of
    // it), of how many.
    struct Look {
        int black = 0, desktop = 0, total = 0;
        bool covered() const { return total > 0 && black == total; }
        bool uncovered() const { return total > 0 && desktop == total; }
    };
    Look LookAtPatches() {
        const int xs[] = {0, kScreenW - kPatch, kScreenW / 2};
        const int ys[] = {0, kScreenH - kPatch, kScreenH / 2};
        Look look;
        for (int i = 0; i < 5; ++i) {
            const int x = i < 4 ? xs[i % 2] : xs[2], y = i < 4 ? ys[i / 2] : ys[2];
            XImage* image = XGetImage(dpy_, root_, x, y, kPatch, kPatch, AllPlanes, ZPixmap);
            if (!image) continue;
            for (int py = 0; py < kPatch; ++py)
                for (int px = 0; px < kPatch; ++px) {
                    const unsigned long v = XGetPixel(image, px, py) & 0xFFFFFF;
                    const unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
                    look.black += v == 0;
                    look.desktop += r >= 0xC0 && g < 0x40 && b >= 0xC0;
                }
            look.total += kPatch * kPatch;
            XDestroyImage(image);
        }
        return look;
    }

    // Notes the first map of a screen-sized window at the time it is seen.
    void NoteMaps(int64_t* mappedAt) {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type != MapNotify || *mappedAt) continue;
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy_, e.xmap.window, &a) && a.width >= kScreenW && a.height >= kScreenH)
                *mappedAt = bench::NowNanos();
        }
    }

    // From start, until every patch is black: the map and the cover, in ns
    // after start; false when it never came.
    bool WaitCovered(int64_t start, int64_t* map, int64_t* covered) {
        int64_t mappedAt = 0;
        for (;;) {
            NoteMaps(&mappedAt);
            if (LookAtPatches().covered()) {
                const int64_t now = bench::NowNanos();
                NoteMaps(&mappedAt);
                *covered = now - start;
                // The map event may be read after the pixels that followed it.
                *map = mappedAt ? std::min(mappedAt - start, *covered) : *covered;
                return true;
            }
            if (bench::NowNanos() - start > kGiveUpNs) return false;
            std::this_thread::sleep_for(kLookPause);
        }
    }

    // A key tapped (pressed and released at once, as typing does); from the
    // press until every patch shows the desktop, in ns; -1 when that never
    // came.
    int64_t KeyToUncovered() {
        const int64_t start = bench::NowNanos();
        XTestFakeKeyEvent(dpy_, key_, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, key_, False, CurrentTime);
        XFlush(dpy_);
        for (;;) {
            if (LookAtPatches().uncovered()) return bench::NowNanos() - start;
            if (bench::NowNanos() - start > kGiveUpNs) return -1;
            std::this_thread::sleep_for(kLookPause);
        }
    }

private:
    Display* dpy_ = nullptr;
    Window root_ = 0;
    KeyCode key_ = 0;
};

struct Figures {
    std::vector<double> launchToMap, launchToCovered, mapToCovered, inputToUncovered;
};

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

void Report(benchmark::State& state, const Figures& f) {
    state.counters["launch_to_map_ms"] = Median(f.launchToMap);
    state.counters["launch_to_covered_ms"] = Median(f.launchToCovered);
    state.counters["launch_to_covered_max_ms"] = Max(f.launchToCovered);
    state.counters["map_to_covered_ms"] = Median(f.mapToCovered);
    state.counters["map_to_covered_max_ms"] = Max(f.mapToCovered);
    state.counters["input_to_uncovered_ms"] = Median(f.inputToUncovered);
    state.counters["input_to_uncovered_max_ms"] = Max(f.inputToUncovered);
}

// One cover and uncover: launch() starts whatever covers the screen.
bool OneRound(Watcher& w, Figures& f, int settleMs, const std::function<pid_t()>& launch, pid_t* started) {
    w.PaintDesktop();
    const int64_t start = bench::NowNanos();
    *started = launch();
    if (*started <= 0) return false;
    int64_t map = 0, covered = 0;
    if (!w.WaitCovered(start, &map, &covered)) return false;
    f.launchToMap.push_back(Ms(map));
    f.launchToCovered.push_back(Ms(covered));
    f.mapToCovered.push_back(Ms(covered - map));
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const int64_t uncovered = w.KeyToUncovered();
    if (uncovered < 0) return false;
    f.inputToUncovered.push_back(Ms(uncovered));
    return true;
}

// withDemo: drive C: is the executable's folder, where the demo module
// ssquil.ssv lies, as in an installed saver; else an empty one, and the
// saver bounces its load error (its fallback animation, which takes input
// once a frame).
void BM_CoverTessaly(benchmark::State& state, bool withDemo) {
    PrivateX x;
    if (x.display().empty()) return state.SkipWithError("no Xvfb (scripts/deps bench)");
    Watcher w(x.display());
    if (!w.ok()) return state.SkipWithError("the watcher could not open the display");
    bench::TempDir dir;
    std::string exeFolder = TESSALY_EXE;
    exeFolder.erase(exeFolder.rfind('/'));
    const std::vector<std::string> env{"DISPLAY=" + x.display(), "WAYLAND_DISPLAY=", "TESSALY_DISPLAY=sdl",
                                       "TESSALY_WINDIR=" + dir.path(),
                                       "TESSALY_ROOT=" + (withDemo ? exeFolder : dir.path()), "TESSALY_SCALE=1"};
    Figures f;
    for (auto _ : state) {
        for (int i = 0; i < kTessalyRuns; ++i) {
            pid_t pid = -1;
            const bool ok = OneRound(w, f, kTessalySettleMs, [&] { return Spawn({TESSALY_EXE, "/s"}, env); }, &pid);
            int status = 0;
            if (ok) waitpid(pid, &status, 0);
            else EndProcess(pid);
            if (!ok) return state.SkipWithError("tessaly did not cover and uncover the screen");
        }
    }
    Report(state, f);
}

void BM_CoverPeerBlank(benchmark::State& state) {
    if (access(kPeer, X_OK) != 0 || access(kPeerCommand, X_OK) != 0)
        return state.SkipWithError("no peer: xscreensaver is not installed");
    PrivateX x;
    if (x.display().empty()) return state.SkipWithError("no Xvfb (scripts/deps bench)");
    Watcher w(x.display());
    if (!w.ok()) return state.SkipWithError("the watcher could not open the display");
    bench::TempDir home;
    bench::WriteFile(home.path() + "/.xscreensaver",
                     "mode: blank\nlock: False\nfade: False\nunfade: False\nsplash: False\ntimeout: 1:00:00\n");
    const std::vector<std::string> env{"DISPLAY=" + x.display(), "HOME=" + home.path()};
    if (getuid() == 0 && (chown(home.path().c_str(), kNobody, kNobody) != 0 ||
                          chown((home.path() + "/.xscreensaver").c_str(), kNobody, kNobody) != 0))
        return state.SkipWithError("the peer's home can't be given to nobody");
    w.PaintDesktop();
    const pid_t daemon = Spawn(AsPeerUser({kPeer, "-no-splash"}), env);
    std::this_thread::sleep_for(std::chrono::seconds(2));   // up and watching
    Figures f;
    for (auto _ : state) {
        for (int i = 0; i < kPeerRuns; ++i) {
            pid_t command = -1;
            const bool ok = OneRound(w, f, kPeerSettleMs,
                                     [&] { return Spawn(AsPeerUser({kPeerCommand, "-activate"}), env); }, &command);
            waitpid(command, nullptr, 0);
            if (!ok) {
                EndProcess(daemon);
                return state.SkipWithError("the peer did not blank and unblank the screen");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    EndProcess(daemon);
    Report(state, f);
}

BENCHMARK_CAPTURE(BM_CoverTessaly, demo_module, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CoverTessaly, fallback_animation, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverPeerBlank)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
