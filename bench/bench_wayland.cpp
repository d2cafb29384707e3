// bench_wayland.cpp - what the saver costs on a Wayland compositor, beside
// the X path measured the same way.
//
// Two compositors, each a headless sway of its own (pixman rendering) with
// one output of the size measured and a magenta background: this machine's
// sway 1.7, which offers the layer shell and no session lock, and the sway
// 1.10 of the Debian trixie root (scripts/wayland-chroot), which locks,
// started in a chroot in a mount namespace of its own as the end-to-end
// tests start it.  The saver runs outside either with only WAYLAND_DISPLAY
// set (the socket's full path).  X: a private Xvfb of the same size, its
// root painted magenta, the saver on SDL's X display.  The saver runs
// unprotected with the sample module or with none to find (its fallback
// line), and password-protected with the sample module (on sway 1.10 a
// session lock, on sway 1.7 the overlay layer and the input inhibitor).
//
//   launch to covered   `tessaly /s` started -> the middle of the output no
//                       longer magenta; looked at back to back, on Wayland
//                       with `grim -g` of an 8x8 patch (a look waits for the
//                       compositor's next frame, up to 17 ms), on X with
//                       XGetImage of the same patch
//   key to uncovered    a key typed by a tool of its own (`wtype -s 300 -k
//                       space`, `xdotool sleep 0.3 key space`: the tool's
//                       start counted, its pause not) -> the patch magenta
//                       again, and the saver ended with 0.  Protected: one
//                       run of the tool types the key that brings the
//                       password prompt, pauses for the prompt, then types
//                       the password and Enter (both pauses not counted)
//   CPU                 every thread of the saver's process tree (its module
//                       included) and of the display server's (sway with its
//                       background client; Xvfb), from /proc/PID/task/*/schedstat,
//                       over kRunMs after kWarmUpMs of start-up
//   frames shown        Wayland: the frame callbacks the compositor sent the
//                       saver in the same span of a second run, read from the
//                       wire log (WAYLAND_DEBUG=client) and not from the
//                       program; for X see bench_screen (damage at the server).
//                       A Wayland case with none is a failed measurement: a
//                       saver hidden (under a session lock left by another)
//                       draws nothing and looks cheap
//   memory              VmRSS and PSS of the saver's tree
// kCovers launches of each case for the two times (medians and maxima).
// Every saver ends by a key (a protected one by its password), never by a
// signal, so that no case leaves the compositor locked for the next saver;
// each case has a compositor of its own all the same.
//
// BM_WaylandLife: the whole `tessaly /s` process (its module included),
// started on the running server and ended by a key after kLifeMs, kLives
// times on each server in turn (sway 1.7, sway 1.10, X): CPU time of the
// whole life (user and system, wait4), the server's CPU over the same span
// (schedstat), the largest single process's peak memory, and each Wayland
// run's CPU over the X run's of the same round, the saver's alone and with
// its server's.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <iterator>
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
constexpr int kLives = 5;
constexpr int kLifeMs = 4000;
constexpr int kPatch = 8;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int64_t kGiveUpNs = 10'000'000'000;
constexpr uid_t kNobody = 65534;   // sway refuses to run as root
// The key tool's pause between its start and the key: a key from a keyboard
// that has only just come to the seat (wtype's own) may reach the client
// before its keymap, and is lost.  Both tools pause the same, and the pause
// is not counted.
constexpr int kKeyPauseMs = 300;
// A protected saver's password ("abc", scrambled as the system stores it)
// and the tool's pause between the key that brings its prompt and the
// password, long enough for the prompt to be up; not counted either.
constexpr const char* kProtectedIni = "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n";
constexpr const char* kPassword = "abc";   // xdotool types it key by key: a b c
constexpr int kPromptPauseMs = 300;

enum class Server { Sway17, Sway110, X };
enum class Who { Sample, Fallback, Protected };
struct Size {
    int width, height;
    // The compositor's scale for its output, as a desktop of that many dots
    // says it (X needs no word: the saver's own rule gives 2 at 2160 rows
    // there, one screen pixel to 2x2 of the display's).
    int scale = 1;
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + (scale > 1 ? "_scale" + std::to_string(scale) : "");
    }
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// --- processes ---------------------------------------------------------------

using bench::Spawn;
using bench::Stop;

// The exit status (-2 for a signal), -1 when still running after ms; the
// process's and its waited-for children's use to *usage when given.
int WaitExit(pid_t pid, int ms, rusage* usage = nullptr) {
    int status = 0;
    rusage u{};
    for (int i = 0; i < ms / 5; i++) {
        if (wait4(pid, &status, WNOHANG, &u) == pid) {
            if (usage) *usage = u;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        Pause(5);
    }
    return -1;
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

bool Have(const std::string& tools) {
    int status = 0;
    Output({"sh", "-c", "for t in " + tools + "; do command -v $t || exit 1; done"}, {}, &status);
    return status == 0;
}

int64_t CpuNanos(const std::vector<pid_t>& pids) { return bench::SchedOf(pids).cpuNanos; }

// The trixie root with sway 1.10, or "" and why not.
std::string TrixieRoot(std::string* why) {
    if (getuid() != 0) {
        *why = "sway 1.10 runs in a chroot, which needs root";
        return "";
    }
    int status = 0;
    std::string root = Output({std::string(TESSALY_SOURCE_DIR) + "/scripts/wayland-chroot", "--check"}, {}, &status);
    while (!root.empty() && root.back() == '\n') root.pop_back();
    if (status != 0 || root.empty()) {
        *why = "no trixie root with sway 1.10 (scripts/wayland-chroot makes it, as root, from Debian's mirror)";
        return "";
    }
    if (!Have("unshare chroot setpriv")) {
        *why = "sway 1.10's chroot needs unshare, chroot and setpriv (util-linux, coreutils)";
        return "";
    }
    return root;
}

// The machine's load (its 1-minute average) as a case begins: other work
// moves every figure here.
double Load() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

// --- the display servers -------------------------------------------------------

// A patch of the screen: how much of it is magenta (-1 when it can't be read).
class Screen {
public:
    virtual ~Screen() = default;
    virtual bool ok() const = 0;
    virtual pid_t pid() const = 0;
    // The server's processes: what its cost is counted over.
    virtual std::vector<pid_t> Tree() const { return bench::ProcessTree(pid()); }
    virtual std::vector<std::string> SaverEnv() const = 0;
    virtual int MagentaInPatch() = 0;
    // The tool run that ends an unprotected saver (a key), and the one that
    // ends a protected one (a key, then the password and Enter); the pauses
    // it makes, which are not counted, in *pauseMs.
    virtual std::vector<std::string> KeyCommand(bool password, int* pauseMs) const = 0;
};

class Sway : public Screen {
public:
    // root: a Debian root to run the compositor from in a chroot ("" for this
    // machine's own).
    Sway(Size size, const std::string& dir, const std::string& root) : runtime_(dir + "/runtime"), size_(size), chrooted_(!root.empty()) {
        fs::create_directories(runtime_);
        // Inside the root, the runtime folder is its /tmp.
        const std::string seen = root.empty() ? runtime_ : "/tmp";
        std::ofstream(runtime_ + "/config") << "output HEADLESS-1 resolution " << size.width << "x" << size.height
                                            << " scale " << size.scale
                                            << "\noutput * bg #FF00FF solid_color\nxwayland disable\n";
        std::vector<std::string> asUser;
        if (getuid() == 0) {
            for (const auto& p : {dir, runtime_, runtime_ + "/config"}) (void)!chown(p.c_str(), kNobody, kNobody);
            asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        chmod(runtime_.c_str(), 0700);
        const std::vector<std::string> env{"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "XDG_RUNTIME_DIR=" + seen,
                                           "HOME=" + seen, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                           "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", seen + "/config"};
        std::vector<std::string> argv;
        if (root.empty()) {
            argv = asUser;
            argv.insert(argv.end(), env.begin(), env.end());
        } else {
            // The bind mounts live in a mount namespace of the compositor's
            // own and go when it ends.  Every step execs the next, so the
            // process started here becomes sway, and its tree is sway's.
            std::string inner = "mount --rbind /dev \"$1/dev\" && mount --bind /proc \"$1/proc\" && "
                                "mount --bind \"$2\" \"$1/tmp\" && exec chroot \"$1\"";
            for (const auto& word : asUser) inner += " " + word;
            for (const auto& word : env) inner += " '" + word + "'";
            argv = {"unshare", "--mount", "--propagation", "private", "sh", "-c", inner, "sh", root, runtime_};
        }
        pid_ = Spawn(argv, {}, dir + "/sway.txt");
        for (int i = 0; i < 200 && socket_.empty(); i++) {
            for (const auto& e : fs::directory_iterator(runtime_)) {
                const std::string name = e.path().filename();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = e.path();
            }
            if (socket_.empty()) Pause(50);
        }
        for (int i = 0; i < 200 && !socket_.empty() && MagentaInPatch() != kPatch * kPatch; i++) Pause(50);
        ok_ = !socket_.empty() && MagentaInPatch() == kPatch * kPatch;
    }
    ~Sway() override { Stop(pid_); }
    bool ok() const override { return ok_; }
    pid_t pid() const override { return pid_; }
    // sway starts its background client detached (its parent is init): it
    // is found by the runtime folder it inherits, this compositor's own, or
    // for the chrooted one (whose runtime folder is /tmp, as every other's
    // in the root) by the compositor's mount namespace.
    std::vector<pid_t> Tree() const override {
        std::vector<pid_t> tree = bench::ProcessTree(pid_);
        const std::string ns = MountNamespace(pid_);
        if (DIR* d = opendir("/proc")) {
            while (const dirent* e = readdir(d)) {
                const pid_t pid = std::atoi(e->d_name);
                if (pid <= 0 || std::find(tree.begin(), tree.end(), pid) != tree.end()) continue;
                if (chrooted_ ? !ns.empty() && MountNamespace(pid) == ns : InRuntime(pid)) tree.push_back(pid);
            }
            closedir(d);
        }
        return tree;
    }
    std::vector<std::string> SaverEnv() const override { return {"WAYLAND_DISPLAY=" + socket_}; }
    std::vector<std::string> KeyCommand(bool password, int* pauseMs) const override {
        *pauseMs = kKeyPauseMs;
        if (!password) return {"wtype", "-s", std::to_string(kKeyPauseMs), "-k", "space"};
        *pauseMs += kPromptPauseMs;
        return {"wtype", "-s", std::to_string(kKeyPauseMs), "-k", "Shift_L", "-s", std::to_string(kPromptPauseMs),
                kPassword, "-k", "Return"};
    }
    int MagentaInPatch() override {
        // grim's geometry is in the layout's logical pixels; -s 1 gives one
        // pixel of the shot to each.
        const std::string geometry = std::to_string(size_.width / size_.scale / 2) + "," +
                                     std::to_string(size_.height / size_.scale / 2) + " " + std::to_string(kPatch) + "x" +
                                     std::to_string(kPatch);
        int status = 0;
        const std::string ppm =
            Output({"grim", "-s", "1", "-g", geometry, "-t", "ppm", "-"}, {"WAYLAND_DISPLAY=" + socket_}, &status);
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
    static std::string MountNamespace(pid_t pid) {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", ec).string();
    }
    bool InRuntime(pid_t pid) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
        const std::string mine = "XDG_RUNTIME_DIR=" + runtime_;
        for (std::string var; std::getline(in, var, '\0');)
            if (var == mine) return true;
        return false;
    }

    std::string runtime_;
    Size size_;
    bool chrooted_;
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
    std::vector<std::string> KeyCommand(bool password, int* pauseMs) const override {
        *pauseMs = kKeyPauseMs;
        const std::string pause = std::to_string(kKeyPauseMs / 1000.0);
        if (!password) return {"xdotool", "sleep", pause, "key", "space"};
        *pauseMs += kPromptPauseMs;
        // Keys, not `type`: xdotool's type takes every word after it as text.
        // No pause between them, as wtype makes none.
        return {"xdotool", "sleep", pause, "key", "Shift_L", "sleep", std::to_string(kPromptPauseMs / 1000.0),
                "key", "--delay", "0", "a", "b", "c", "Return"};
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

// The server of a case, or null and why not.
std::unique_ptr<Screen> StartServer(Server server, Size size, const std::string& dir, std::string* why) {
    std::unique_ptr<Screen> screen;
    if (server == Server::X) {
        if (!Have("Xvfb xdotool")) return *why = "no Xvfb or xdotool (scripts/deps bench)", nullptr;
        screen = std::make_unique<Xvfb>(size);
    } else {
        if (!Have("grim wtype")) return *why = "no grim or wtype (scripts/deps bench)", nullptr;
        std::string root;
        if (server == Server::Sway110) {
            root = TrixieRoot(why);
            if (root.empty()) return nullptr;
        } else if (!Have("sway swaybg")) {
            return *why = "no sway or swaybg (scripts/deps bench)", nullptr;
        }
        screen = std::make_unique<Sway>(size, dir, root);
    }
    if (!screen->ok()) return *why = "the display server did not start", nullptr;
    return screen;
}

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

double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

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

// The saver's environment on a screen: its folders in dir, and with who's
// settings there.
std::vector<std::string> SaverEnv(const Screen& screen, Who who, const std::string& dir) {
    std::vector<std::string> env = screen.SaverEnv();
    env.insert(env.end(), {"TESSALY_CLOCK=real", "TESSALY_WINDIR=" + dir});
    if (who == Who::Fallback) env.push_back("TESSALY_ROOT=" + dir);   // no module in drive C:
    bench::WriteFile(dir + "/control.ini", who == Who::Protected ? kProtectedIni : "");
    return env;
}

// Ends a saver as a user would (a key; a protected one its password and
// Enter); its exit status, -1 when it did not end (then it is stopped).
int EndByKey(const Screen& screen, Who who, pid_t saver, rusage* usage = nullptr) {
    int pauseMs = 0;
    Output(screen.KeyCommand(who == Who::Protected, &pauseMs), screen.SaverEnv());
    const int status = WaitExit(saver, 5000, usage);
    if (status == -1) Stop(saver);
    return status;
}

// What a saver said on stderr (its end), for a failure's message.
std::string Said(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return "";
    return "; it said: " + (text.size() > 400 ? text.substr(text.size() - 400) : text);
}

void BM_Wayland(benchmark::State& state, Server server, Who who, Size size) {
    state.counters["load"] = Load();
    bench::TempDir dir;
    if (getuid() == 0) chmod(dir.path().c_str(), 0711);   // the compositor's user passes through it
    std::string why;
    const std::unique_ptr<Screen> screen = StartServer(server, size, dir.path(), &why);
    if (!screen) return state.SkipWithError(why.c_str());
    const std::vector<std::string> env = SaverEnv(*screen, who, dir.path());
    const bool wayland = server != Server::X;
    const bool password = who == Who::Protected;

    const std::string saverErr = dir.path() + "/saver-stderr.txt";
    std::vector<double> covers, uncovers;
    double cpuPct = 0, serverPct = 0, shown = -1, rssMb = 0, pssMb = 0;
    int failed = 0;
    std::string fault;
    for (auto _ : state) {
        // Cover and uncover, kCovers fresh savers.
        for (int i = 0; i < kCovers && fault.empty(); i++) {
            const int64_t t0 = bench::NowNanos();
            const pid_t saver = Spawn({TessalyPath(), "/s"}, env, saverErr);
            int64_t t1 = 0;
            while (bench::NowNanos() - t0 < kGiveUpNs)
                if (screen->MagentaInPatch() == 0) {
                    t1 = bench::NowNanos();
                    break;
                }
            Pause(300);
            int pauseMs = 0;
            const int64_t t2 = bench::NowNanos();
            Output(screen->KeyCommand(password, &pauseMs), screen->SaverEnv());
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
                // A protected saver that did not end for its password may
                // leave the session locked: what follows would measure a
                // saver under the old lock.
                if (password)
                    fault = "a protected saver did not " +
                            std::string(t1 ? "end for its password (status " + std::to_string(status) + ")" : "cover") +
                            Said(saverErr);
                continue;
            }
            covers.push_back(double(t1 - t0) / 1e6);
            uncovers.push_back(double(t3 - t2) / 1e6 - pauseMs);
        }
        if (!fault.empty()) break;
        // CPU and memory of a saver at work.
        {
            const pid_t saver = Spawn({TessalyPath(), "/s"}, env, saverErr);
            Pause(kWarmUpMs);
            const std::vector<pid_t> tree = bench::ProcessTree(saver), serverTree = screen->Tree();
            const int64_t c0 = CpuNanos(tree), s0 = CpuNanos(serverTree), t0 = bench::NowNanos();
            Pause(kRunMs);
            const int64_t c1 = CpuNanos(tree), s1 = CpuNanos(serverTree), t1 = bench::NowNanos();
            cpuPct = 100.0 * double(c1 - c0) / double(t1 - t0);
            serverPct = 100.0 * double(s1 - s0) / double(t1 - t0);
            for (pid_t pid : tree) {
                rssMb += double(bench::ProcKb(pid, "status", "VmRSS:")) / 1024.0;
                pssMb += double(bench::ProcKb(pid, "smaps_rollup", "Pss:")) / 1024.0;
            }
            state.counters["module_processes"] = double(tree.size() - 1);
            state.counters["server_processes"] = double(serverTree.size());
            if (const int status = EndByKey(*screen, who, saver); status != 0) {
                fault = "the measured saver did not end for its " + std::string(password ? "password" : "key") +
                        " (status " + std::to_string(status) + ")" + Said(saverErr);
                break;
            }
        }
        // Frames shown, from the wire log of another run.
        if (wayland) {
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
            const int status = EndByKey(*screen, who, saver);
            shown = double(FrameDones(log, from, to)) * 1e9 / double(t1 - t0);
            if (status != 0) fault = "the saver of the wire log did not end (status " + std::to_string(status) + ")";
            // None shown: the saver was hidden, and its CPU no measure.
            else if (shown < 1) fault = "no frame callbacks in the saver's wire log: it was never shown";
        }
    }
    state.counters["launch_to_covered_ms"] = Median(covers);
    state.counters["launch_to_covered_max_ms"] = Max(covers);
    state.counters["key_to_uncovered_ms"] = Median(uncovers);
    state.counters["key_to_uncovered_max_ms"] = Max(uncovers);
    state.counters["cover_runs_failed"] = failed;
    state.counters["cpu_pct"] = cpuPct;
    state.counters["server_cpu_pct"] = serverPct;
    state.counters["total_cpu_pct"] = cpuPct + serverPct;
    if (shown >= 0) state.counters["frames_shown_per_s"] = shown;
    state.counters["rss_mb"] = rssMb;
    state.counters["pss_mb"] = pssMb;
    if (!fault.empty()) state.SkipWithError(fault.c_str());
}

// --- whole lives ---------------------------------------------------------------

void BM_WaylandLife(benchmark::State& state, Size size) {
    state.counters["load"] = Load();
    struct Ground {
        Server server;
        const char* name;
        bench::TempDir dir;
        std::unique_ptr<Screen> screen;
        std::vector<double> cpuS, serverS, peakMb;
    };
    Ground grounds[] = {{Server::Sway17, "sway17", {}, {}, {}, {}, {}},
                        {Server::Sway110, "sway110", {}, {}, {}, {}, {}},
                        {Server::X, "x", {}, {}, {}, {}, {}}};
    Ground& x = grounds[2];
    std::string skipped;
    for (Ground& g : grounds) {
        if (getuid() == 0) chmod(g.dir.path().c_str(), 0711);
        std::string why;
        g.screen = StartServer(g.server, size, g.dir.path(), &why);
        if (!g.screen) skipped += std::string(skipped.empty() ? "" : "; ") + g.name + ": " + why;
    }
    if (!x.screen || (!grounds[0].screen && !grounds[1].screen))
        return state.SkipWithError(("nothing to compare: " + skipped).c_str());
    std::vector<double> ratios[2], totalRatios[2];
    int failed = 0;
    for (auto _ : state) {
        for (int round = 0; round < kLives; round++) {
            double cpu[3] = {-1, -1, -1}, total[3] = {-1, -1, -1};
            for (int w = 0; w < 3; w++) {
                Ground& g = grounds[w];
                if (!g.screen) continue;
                const std::vector<pid_t> serverTree = g.screen->Tree();
                const int64_t s0 = CpuNanos(serverTree);
                const pid_t saver = Spawn({TessalyPath(), "/s"}, SaverEnv(*g.screen, Who::Sample, g.dir.path()));
                Pause(kLifeMs);
                rusage u{};
                if (EndByKey(*g.screen, Who::Sample, saver, &u) != 0) {
                    failed++;
                    continue;
                }
                const double serverS = double(CpuNanos(serverTree) - s0) / 1e9;
                cpu[w] = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
                total[w] = cpu[w] + serverS;
                g.cpuS.push_back(cpu[w]);
                g.serverS.push_back(serverS);
                g.peakMb.push_back(double(u.ru_maxrss) / 1024.0);
            }
            for (int w = 0; w < 2; w++)
                if (cpu[w] > 0 && cpu[2] > 0) {
                    ratios[w].push_back(cpu[w] / cpu[2]);
                    totalRatios[w].push_back(total[w] / total[2]);
                }
        }
    }
    for (int w = 0; w < 3; w++) {
        const Ground& g = grounds[w];
        if (g.cpuS.empty()) continue;
        const std::string name = g.name;
        state.counters[name + "_cpu_s"] = Median(g.cpuS);
        state.counters[name + "_server_cpu_s"] = Median(g.serverS);
        state.counters[name + "_peak_mb"] = Median(g.peakMb);
        if (w < 2 && !ratios[w].empty()) {
            state.counters[name + "_over_x"] = Median(ratios[w]);
            state.counters[name + "_total_over_x"] = Median(totalRatios[w]);
        }
    }
    state.counters["lives_failed"] = failed;
    if (!skipped.empty()) std::fprintf(stderr, "BM_WaylandLife: %s\n", skipped.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Each server gives its savers their display; nothing of ours leaks in.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) unsetenv(v);
    // 3840x2160 twice on Wayland: an output of scale 1 (a screen of
    // 3840x2160 pixels) and one of scale 2, as a desktop of that size runs
    // and as the saver's own rule draws it on X.
    const Size sizes[] = {{1920, 1080}, {3840, 2160}, {3840, 2160, 2}};
    const std::pair<Server, const char*> servers[] = {
        {Server::Sway110, "sway110"}, {Server::Sway17, "sway17"}, {Server::X, "x"}};
    const std::pair<Who, const char*> whos[] = {
        {Who::Sample, "sample"}, {Who::Protected, "protected"}, {Who::Fallback, "fallback"}};
    for (Size s : sizes) {
        const std::string at = s.Name();
        for (auto [who, whoName] : whos)
            for (auto [server, serverName] : servers) {
                if (server == Server::X && s.scale > 1) continue;   // the same as the unscaled X case
                benchmark::RegisterBenchmark(("BM_Wayland/" + std::string(serverName) + "_" + whoName + "_" + at).c_str(),
                                             BM_Wayland, server, who, s)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        benchmark::RegisterBenchmark(("BM_WaylandLife/" + at).c_str(), BM_WaylandLife, s)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
