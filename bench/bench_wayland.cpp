// bench_wayland.cpp - what the saver costs on a Wayland compositor, beside
// the X path measured the same way.
//
// Wayland: a headless sway of its own (the machine's, pixman rendering) with
// one output of the size measured and a magenta background; the saver with
// only WAYLAND_DISPLAY set (its Wayland display: the layer shell's overlay
// on every output).  X: a private Xvfb of the same size, its root painted
// magenta, the saver on SDL's X display.  The saver runs unprotected, with
// the sample module or with none to find (its fallback line).
//
//   launch to covered   `tessaly /s` started -> the middle of the output no
//                       longer magenta; looked at back to back, on Wayland
//                       with `grim -g` of an 8x8 patch (a look waits for the
//                       compositor's next frame, up to 17 ms), on X with
//                       XGetImage of the same patch
//   key to uncovered    a key typed by a tool of its own (`wtype -s 300 -k
//                       space`, `xdotool sleep 0.3 key space`: the tool's
//                       start counted, its pause not) -> the patch magenta
//                       again, and the saver ended with 0
//   CPU                 every thread of the saver's process tree (its module
//                       included) and of the display server's (sway with its
//                       background client; Xvfb), from /proc/PID/task/*/schedstat,
//                       over kRunMs after kWarmUpMs of start-up
//   frames shown        Wayland: the frame callbacks the compositor sent the
//                       saver in the same span of a second run, read from the
//                       wire log (WAYLAND_DEBUG=client) and not from the
//                       program; for X see bench_screen (damage at the server)
//   memory              VmRSS and PSS of the saver's tree
// kCovers launches of each case for the two times (medians and maxima).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpMs = 2000;
constexpr int kRunMs = 5000;
constexpr int kCovers = 7;
constexpr int kPatch = 8;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int64_t kGiveUpNs = 10'000'000'000;
constexpr uid_t kNobody = 65534;   // sway refuses to run as root
// The key tool's pause between its start and the key: a key from a keyboard
// that has only just come to the seat (wtype's own) may reach the client
// before its keymap, and is lost.  Both tools pause the same, and the pause
// is not counted.
constexpr int kKeyPauseMs = 300;

enum class Server { Wayland, X };
enum class Who { Sample, Fallback };
struct Size {
    int width, height;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// --- processes ---------------------------------------------------------------

// argv[0] is looked up on PATH; stderr to errPath ("" for /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath = "") {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const int err = errPath.empty() ? null : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execvp(args[0], args.data());
    _exit(127);
}

int WaitExit(pid_t pid, int ms) {
    int status = 0;
    for (int i = 0; i < ms / 5; i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        Pause(5);
    }
    return -1;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 2000) != -1) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs a program to its end; its stdout.
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* status = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
    return out;
}

int64_t CpuNanos(const std::vector<pid_t>& pids) {
    int64_t total = 0;
    for (pid_t pid : pids) {
        bench::SchedTotals t;
        if (bench::ProcessSchedStat(pid, &t)) total += t.cpuNanos;
    }
    return total;
}

int64_t KbOf(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size(), field) == 0) return std::atoll(line.c_str() + field.size());
    return 0;
}

// --- the display servers -------------------------------------------------------

// A patch of the screen: how much of it is magenta (-1 when it can't be read).
class Screen {
public:
    virtual ~Screen() = default;
    virtual bool ok() const = 0;
    virtual pid_t pid() const = 0;
    virtual std::vector<std::string> SaverEnv() const = 0;
    virtual int MagentaInPatch() = 0;
    virtual std::vector<std::string> KeyCommand() const = 0;
};

class Sway : public Screen {
public:
    Sway(Size size, const std::string& dir) : runtime_(dir + "/runtime"), size_(size) {
        fs::create_directories(runtime_);
        std::ofstream(runtime_ + "/config") << "output HEADLESS-1 resolution " << size.width << "x" << size.height
                                            << "\noutput * bg #FF00FF solid_color\nxwayland disable\n";
        std::vector<std::string> argv;
        if (getuid() == 0) {
            for (const auto& p : {dir, runtime_, runtime_ + "/config"}) (void)!chown(p.c_str(), kNobody, kNobody);
            argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        chmod(runtime_.c_str(), 0700);
        argv.insert(argv.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_,
                                 "HOME=" + runtime_, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", runtime_ + "/config"});
        pid_ = Spawn(argv, {});
        socket_ = runtime_ + "/wayland-1";
        for (int i = 0; i < 200 && MagentaInPatch() != kPatch * kPatch; i++) Pause(50);
        ok_ = MagentaInPatch() == kPatch * kPatch;
    }
    ~Sway() override { Stop(pid_); }
    bool ok() const override { return ok_; }
    pid_t pid() const override { return pid_; }
    std::vector<std::string> SaverEnv() const override { return {"WAYLAND_DISPLAY=" + socket_}; }
    std::vector<std::string> KeyCommand() const override {
        return {"wtype", "-s", std::to_string(kKeyPauseMs), "-k", "space"};
    }
    int MagentaInPatch() override {
        const std::string geometry = std::to_string(size_.width / 2) + "," + std::to_string(size_.height / 2) + " " +
                                     std::to_string(kPatch) + "x" + std::to_string(kPatch);
        int status = 0;
        const std::string ppm = Output({"grim", "-g", geometry, "-t", "ppm", "-"}, {"WAYLAND_DISPLAY=" + socket_}, &status);
        if (status != 0) return -1;
        std::istringstream in(ppm);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        const size_t at = size_t(in.tellg());
        if (magic != "P6" || ppm.size() < at + size_t(w) * h * 3) return -1;
        int n = 0;
        for (size_t i = at; i + 2 < ppm.size(); i += 3)
            n += uint8_t(ppm[i]) == 0xFF && uint8_t(ppm[i + 1]) == 0 && uint8_t(ppm[i + 2]) == 0xFF;
        return n;
    }

private:
    std::string runtime_;
    Size size_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

class Xvfb : public Screen {
public:
    explicit Xvfb(Size size) : size_(size) {
        const int number = bench::StartXvfb(size.width, size.height, &pid_);
        if (number < 0) return;
        display_ = ":" + std::to_string(number);
        if (display_.empty()) return;
        dpy_ = XOpenDisplay(display_.c_str());
        if (!dpy_) return;
        const Window root = DefaultRootWindow(dpy_);
        XSetWindowBackground(dpy_, root, kMagenta);
        XClearWindow(dpy_, root);
        XSync(dpy_, False);
    }
    ~Xvfb() override {
        if (dpy_) XCloseDisplay(dpy_);
        Stop(pid_);
    }
    bool ok() const override { return dpy_ != nullptr; }
    pid_t pid() const override { return pid_; }
    std::vector<std::string> SaverEnv() const override { return {"DISPLAY=" + display_, "TESSALY_DISPLAY=sdl"}; }
    std::vector<std::string> KeyCommand() const override {
        return {"xdotool", "sleep", std::to_string(kKeyPauseMs / 1000.0), "key", "space"};
    }
    int MagentaInPatch() override {
        XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), size_.width / 2, size_.height / 2, kPatch, kPatch,
                                  AllPlanes, ZPixmap);
        if (!image) return -1;
        int n = 0;
        for (int y = 0; y < kPatch; y++)
            for (int x = 0; x < kPatch; x++) n += (XGetPixel(image, x, y) & 0xFFFFFF) == kMagenta;
        XDestroyImage(image);
        return n;
    }

private:
    Size size_;
    std::string display_;
    Display* dpy_ = nullptr;
    pid_t pid_ = -1;
};

// --- one case ------------------------------------------------------------------

std::string TessalyPath() {
    const char* v = std::getenv("BENCH_TESSALY");   // another build's, to compare
    return v && *v ? v : TESSALY_EXE;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frame callbacks the compositor sent between two offsets of a wire log.
int64_t FrameDones(const std::string& log, std::streamoff from, std::streamoff to) {
    std::ifstream in(log);
    in.seekg(from);
    int64_t n = 0;
    for (std::string line; in.tellg() < to && std::getline(in, line);)
        n += line.find(" -> ") == std::string::npos && line.find("wl_callback@") != std::string::npos &&
             line.find(".done(") != std::string::npos;
    return n;
}

std::streamoff SizeOf(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? std::streamoff(st.st_size) : 0;
}

void BM_Wayland(benchmark::State& state, Server server, Who who, Size size) {
    const auto have = [](const std::string& tools) {
        int status = 0;
        Output({"sh", "-c", "for t in " + tools + "; do command -v $t || exit 1; done"}, {}, &status);
        return status == 0;
    };
    if (server == Server::Wayland && !have("sway grim wtype swaybg"))
        return state.SkipWithError("no sway, grim, wtype or swaybg (scripts/deps bench)");
    if (server == Server::X && !have("Xvfb xdotool")) return state.SkipWithError("no Xvfb or xdotool (scripts/deps bench)");
    bench::TempDir dir;
    if (getuid() == 0) chmod(dir.path().c_str(), 0711);   // the compositor's user passes through it
    std::unique_ptr<Screen> screen;
    if (server == Server::Wayland) screen = std::make_unique<Sway>(size, dir.path());
    else screen = std::make_unique<Xvfb>(size);
    if (!screen->ok()) return state.SkipWithError("the display server did not start");

    std::vector<std::string> env = screen->SaverEnv();
    env.insert(env.end(), {"TESSALY_CLOCK=real", "TESSALY_WINDIR=" + dir.path()});
    if (who == Who::Fallback) env.push_back("TESSALY_ROOT=" + dir.path());   // no module in drive C:
    if (server == Server::Wayland) unsetenv("DISPLAY");
    else unsetenv("WAYLAND_DISPLAY");

    std::vector<double> covers, uncovers;
    double cpuPct = 0, serverPct = 0, shown = -1, rssMb = 0, pssMb = 0;
    int failed = 0;
    for (auto _ : state) {
        // Cover and uncover, kCovers fresh savers.
        for (int i = 0; i < kCovers; i++) {
            const int64_t t0 = bench::NowNanos();
            const pid_t saver = Spawn({TessalyPath(), "/s"}, env);
            int64_t t1 = 0;
            while (bench::NowNanos() - t0 < kGiveUpNs)
                if (screen->MagentaInPatch() == 0) {
                    t1 = bench::NowNanos();
                    break;
                }
            Pause(300);
            const int64_t t2 = bench::NowNanos();
            Output(screen->KeyCommand(), screen->SaverEnv());
            int64_t t3 = 0;
            while (bench::NowNanos() - t2 < kGiveUpNs)
                if (screen->MagentaInPatch() == kPatch * kPatch) {
                    t3 = bench::NowNanos();
                    break;
                }
            const int status = WaitExit(saver, 5000);
            if (status == -1) Stop(saver);
            if (!t1 || !t3 || status != 0) {
                failed++;
                continue;
            }
            covers.push_back(double(t1 - t0) / 1e6);
            uncovers.push_back(double(t3 - t2) / 1e6 - kKeyPauseMs);
        }
        // CPU and memory of a saver at work.
        {
            const pid_t saver = Spawn({TessalyPath(), "/s"}, env);
            Pause(kWarmUpMs);
            const std::vector<pid_t> tree = bench::ProcessTree(saver), serverTree = bench::ProcessTree(screen->pid());
            const int64_t c0 = CpuNanos(tree), s0 = CpuNanos(serverTree), t0 = bench::NowNanos();
            Pause(kRunMs);
            const int64_t c1 = CpuNanos(tree), s1 = CpuNanos(serverTree), t1 = bench::NowNanos();
            cpuPct = 100.0 * double(c1 - c0) / double(t1 - t0);
            serverPct = 100.0 * double(s1 - s0) / double(t1 - t0);
            for (pid_t pid : tree) {
                rssMb += double(KbOf(pid, "status", "VmRSS:")) / 1024.0;
                pssMb += double(KbOf(pid, "smaps_rollup", "Pss:")) / 1024.0;
            }
            state.counters["module_processes"] = double(tree.size() - 1);
            Stop(saver);
        }
        // Frames shown, from the wire log of another run.
        if (server == Server::Wayland) {
            const std::string log = dir.path() + "/wire.txt";
            std::vector<std::string> debugEnv = env;
            debugEnv.push_back("WAYLAND_DEBUG=client");
            const pid_t saver = Spawn({TessalyPath(), "/s"}, debugEnv, log);
            Pause(kWarmUpMs);
            const std::streamoff from = SizeOf(log);
            const int64_t t0 = bench::NowNanos();
            Pause(kRunMs);
            const std::streamoff to = SizeOf(log);
            const int64_t t1 = bench::NowNanos();
            Stop(saver);
            shown = double(FrameDones(log, from, to)) * 1e9 / double(t1 - t0);
        }
    }
    state.counters["launch_to_covered_ms"] = Median(covers);
    state.counters["launch_to_covered_max_ms"] = covers.empty() ? -1 : *std::max_element(covers.begin(), covers.end());
    state.counters["key_to_uncovered_ms"] = Median(uncovers);
    state.counters["key_to_uncovered_max_ms"] =
        uncovers.empty() ? -1 : *std::max_element(uncovers.begin(), uncovers.end());
    state.counters["cover_runs_failed"] = failed;
    state.counters["cpu_pct"] = cpuPct;
    state.counters["server_cpu_pct"] = serverPct;
    state.counters["total_cpu_pct"] = cpuPct + serverPct;
    if (shown >= 0) state.counters["frames_shown_per_s"] = shown;
    state.counters["rss_mb"] = rssMb;
    state.counters["pss_mb"] = pssMb;
}

}  // namespace

int main(int argc, char** argv) {
    const Size sizes[] = {{1920, 1080}, {3840, 2160}};
    for (Size s : sizes)
        for (auto [server, serverName] : {std::pair{Server::Wayland, "wayland"}, std::pair{Server::X, "x"}})
            for (auto [who, whoName] : {std::pair{Who::Sample, "sample"}, std::pair{Who::Fallback, "fallback"}})
                benchmark::RegisterBenchmark((std::string("BM_Wayland/") + serverName + "_" + whoName + "_" +
                                              std::to_string(s.width) + "x" + std::to_string(s.height))
                                                 .c_str(),
                                             BM_Wayland, server, who, s)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
