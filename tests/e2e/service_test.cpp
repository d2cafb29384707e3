// `tessaly --service` as a desktop session runs it: a private X server
// (Xvfb) and a private session bus (dbus-daemon), a delay of 2 seconds in
// win.ini, input through XTEST (xdotool) and `xset`, inhibitors from other
// bus clients.  The saver is judged from outside: the X root's pixels (the
// bare root is white, the saver covers it in black), `--status`, the
// service's stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xserver.h"

#ifdef TESSALY_HAVE_SDL
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kDelayS = 2;
constexpr int kStartMs = 15000;      // a saver due now is up and covering within this
constexpr int kQuietMs = 3500;       // longer than the delay: a saver that should not start would have

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int CountLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A client of the session bus of its own, as a player is.
class BusClient {
public:
    BusClient() {
        if (sd_bus_open_user(&bus_) < 0) bus_ = nullptr;
    }
    ~BusClient() { Close(); }
    bool ok() const { return bus_ != nullptr; }
    void Close() { bus_ = bus_ ? sd_bus_flush_close_unref(bus_) : nullptr; }

    // Inhibit's cookie, or 0 when the call failed.
    uint32_t Inhibit(const char* app, const char* reason) {
        sd_bus_message* reply = nullptr;
        uint32_t cookie = 0;
        if (Call("Inhibit", &reply, "ss", app, reason) >= 0) sd_bus_message_read(reply, "u", &cookie);
        sd_bus_message_unref(reply);
        return cookie;
    }
    // The call's error name, "" when it succeeded.
    std::string UnInhibit(uint32_t cookie) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        sd_bus_call_method(bus_, kName, kPath, kName, "UnInhibit", &error, &reply, "u", cookie);
        std::string name = error.name ? error.name : "";
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return name;
    }
    bool TakeName() { return sd_bus_request_name(bus_, kName, 0) > 0; }
    // ActiveChanged's values, as they come, into *seen ("1" or "0" each).
    bool WatchActiveChanged(std::string* seen) {
        return sd_bus_match_signal(bus_, nullptr, nullptr, kPath, kName, "ActiveChanged", OnActiveChanged, seen) >= 0;
    }
    // Handles what comes for ms milliseconds.
    void Pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (sd_bus_process(bus_, nullptr) > 0) {}
            sd_bus_wait(bus_, 20 * 1000);
        }
    }

private:
    static int OnActiveChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        int active = 0;
        if (sd_bus_message_read(m, "b", &active) >= 0) *static_cast<std::string*>(userdata) += active ? "1" : "0";
        return 0;
    }

    static constexpr const char* kName = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

    template <typename... Args>
    int Call(const char* method, sd_bus_message** reply, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, kName, kPath, kName, method, &error, reply, types, args...);
        sd_bus_error_free(&error);
        return r;
    }

    sd_bus* bus_ = nullptr;
};

// A login manager of the test's own on a bus of its own standing in for the
// system bus: it hands out delay inhibitors (one end of a pipe each, whose
// other end tells when the service lets go) and announces sleep.  Its bus is
// served on a thread of its own, which alone touches it.
class FakeLogind {
public:
    explicit FakeLogind(const std::string& address) : address_(address) {
        thread_ = std::thread([this] { Serve(); });
        e2e::WaitFor([&] { return ready_.load() != 0; }, 5000);
    }
    ~FakeLogind() {
        stop_ = true;
        thread_.join();
        for (int fd : readEnds_) close(fd);
    }
    bool ok() const { return ready_ == 1; }
    int inhibitors() const { return inhibitors_; }
    std::string asked() const {     // what the last Inhibit asked for
        std::lock_guard<std::mutex> hold(mutex_);
        return asked_;
    }
    void Announce(bool sleeping) { announce_ = sleeping ? 1 : 2; }
    // The newest inhibitor's every copy has been closed.
    bool Released() const {
        std::lock_guard<std::mutex> hold(mutex_);
        if (readEnds_.empty()) return false;
        pollfd p{readEnds_.back(), POLLIN, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

private:
    static int OnInhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeLogind*>(userdata);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode); r < 0) return r;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -errno;
        const int r = sd_bus_reply_method_return(m, "h", fds[1]);   // the reply carries a copy of its own
        close(fds[1]);
        std::lock_guard<std::mutex> hold(self->mutex_);
        self->readEnds_.push_back(fds[0]);
        self->asked_ = std::string(what) + " " + mode;
        ++self->inhibitors_;
        return r;
    }

    void Serve() {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, 0),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END};
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address_.c_str()) < 0 ||
            sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, kPath, kManager, vtable, this) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
            ready_ = 2;
            sd_bus_unref(bus);
            return;
        }
        ready_ = 1;
        while (!stop_) {
            if (const int a = announce_.exchange(0); a != 0)
                sd_bus_emit_signal(bus, kPath, kManager, "PrepareForSleep", "b", int(a == 1));
            while (sd_bus_process(bus, nullptr) > 0) {}
            sd_bus_wait(bus, 20 * 1000);
        }
        sd_bus_flush_close_unref(bus);
    }

    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kManager = "org.freedesktop.login1.Manager";
    std::string address_;
    std::thread thread_;
    std::atomic<int> ready_{0}, announce_{0}, inhibitors_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;      // for these two, which both threads use
    std::vector<int> readEnds_;
    std::string asked_;
};

class ServiceOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon (Debian package dbus-daemon)";
        if (access("/usr/bin/xset", X_OK) != 0) GTEST_SKIP() << "no xset (Debian package x11-xserver-utils)";
        x_ = std::make_unique<e2e::VirtualX>(/*whiteRoot=*/true);
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        char tmpl[] = "/tmp/tessaly-service-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const char* sub : {"run", "home", "windows", "c"}) fs::create_directories(dir_ / sub);
        chmod((dir_ / "run").c_str(), 0700);
        // The service, its saver, and the test's own bus clients and tools
        // all live in this private session.
        const std::string bus = "unix:path=" + (dir_ / "bus").string();
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "home").c_str(), 1);
        setenv("TESSALY_WINDIR", (dir_ / "windows").c_str(), 1);
        setenv("TESSALY_ROOT", (dir_ / "c").c_str(), 1);   // no demo module: the saver shows its own line
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        // No system bus, unless a test makes one: no login manager to find.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_ / "system_bus").string()).c_str(), 1);
        setenv("LSAN_OPTIONS", e2e::LeakOptions(dir_.string()).c_str(), 1);
        unsetenv("TESSALY_DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(e2e::Spawn(dbus_, {"dbus-daemon", "--session", "--nofork", "--address=" + bus}, {}));
        ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(dir_ / "bus"); }, 5000)) << "the session bus did not start";
        WinIni("[windows]\r\nScreenSaveTimeOut=" + std::to_string(kDelayS) + "\r\n");
    }

    void TearDown() override {
        if (const pid_t saver = SaverPid(); saver > 0) kill(saver, SIGKILL);
        service_.Kill();
        systemBus_.Kill();
        dbus_.Kill();
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
        else if (!dir_.empty()) std::fprintf(stderr, "kept %s (the service's stderr in service.txt)\n", dir_.c_str());
    }

    // win.ini replaced whole, as the platform's own writer does.
    void WinIni(const std::string& text) {
        e2e::WriteText((dir_ / "windows" / "win.ini.new").string(), text);
        fs::rename(dir_ / "windows" / "win.ini.new", dir_ / "windows" / "win.ini");
    }

    void StartService() {
        ASSERT_TRUE(e2e::Spawn(service_, {TESSALY_EXE, "--service"}, {}, (dir_ / "service.txt").string()));
        ASSERT_TRUE(e2e::WaitFor([&] { return !ServiceStatus().empty(); }, kStartMs)) << Stderr();
    }
    std::string Stderr() const { return e2e::ReadFile((dir_ / "service.txt").string()); }

    std::string ServiceStatus() const {
        std::string out;
        return e2e::Run({TESSALY_EXE, "--service", "--status"}, &out) == 0 ? out : "";
    }
    pid_t SaverPid() const {
        const std::string s = ServiceStatus();
        const size_t at = s.find("saver: running, pid ");
        return at == std::string::npos ? 0 : pid_t(std::atol(s.c_str() + at + 20));
    }

    // The saver covers the screen: hardly any of the white root shows.
    bool Covered() const {
        const plat::Surface shot = x_->Screenshot();
        if (shot.width == 0) return false;
        long white = 0;
        for (uint32_t p : shot.pixels) white += p == kWhite;
        return white * 100 < long(shot.pixels.size());
    }
    bool CoveredWithin(int ms) const { return e2e::WaitFor([&] { return Covered(); }, ms); }
    // Neither the service nor the screen shows a saver for the whole time.
    bool StaysUncovered(int ms) const {
        return !e2e::WaitFor([&] { return SaverPid() > 0 || Covered(); }, ms);
    }
    // The saver ends on a move of the mouse; the screen shows again.
    void EndSaverByInput() {
        const pid_t saver = SaverPid();
        ASSERT_GT(saver, 0);
        ASSERT_TRUE(e2e::WaitFor([&] {
            e2e::Xdotool({"mousemove_relative", "--", "40", "40"});
            return kill(saver, 0) != 0;
        }, kStartMs)) << "the saver did not end on input";
        ASSERT_TRUE(e2e::WaitFor([&] { return SaverPid() == 0 && !Covered(); }, 5000));
    }
    int Gdbus(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
                                      "--object-path", "/org/freedesktop/ScreenSaver", "--method"};
        argv.insert(argv.end(), args.begin(), args.end());
        return e2e::Run(argv, out);
    }

    std::unique_ptr<e2e::VirtualX> x_;
    fs::path dir_;
    e2e::Child dbus_;
    e2e::Child systemBus_;
    e2e::Child service_;
};

// The delay passes with no input: the saver covers the screen.  Input
// before then, XTEST's or the server timer's reset, counts from anew.
TEST_F(ServiceOnX, IdleStartsTheSaverAndInputPostponesIt) {
    StartService();
    // Input every second for 3 s, by XTEST and then by the server's timer
    // reset; on a machine so loaded that two came the delay apart, a start
    // would be right: not judged then.
    const std::vector<std::vector<std::string>> inputs{
        {"xdotool", "mousemove", "100", "100"}, {"xdotool", "mousemove", "110", "100"},
        {"xdotool", "mousemove", "120", "100"}, {"xset", "s", "reset"}, {"xset", "s", "reset"},
        {"xset", "s", "reset"}};
    const auto begin = std::chrono::steady_clock::now();
    auto last = begin;
    int64_t widestGapMs = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(1000 * (i + 1)));
        ASSERT_EQ(e2e::Run(inputs[i]), 0);
        const auto now = std::chrono::steady_clock::now();
        widestGapMs = std::max<int64_t>(widestGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
        if (widestGapMs < 1800) {
            ASSERT_EQ(SaverPid(), 0) << "started though input came a second ago (" << inputs[i][0] << ")\n"
                                     << ServiceStatus();
        }
    }
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_NE(ServiceStatus().find("saver: running"), std::string::npos);
}

// Before the machine sleeps, the login manager's announcement starts the
// saver, and the service lets go of its delay once the saver is up; back
// from sleep it takes a new one.  Without a login manager that is said once.
TEST_F(ServiceOnX, TheSaverStartsBeforeTheMachineSleeps) {
    WinIni("[windows]\r\nScreenSaveTimeOut=600\r\n");
    const std::string address = "unix:path=" + (dir_ / "system_bus").string();
    ASSERT_TRUE(e2e::Spawn(systemBus_, {"dbus-daemon", "--session", "--nofork", "--address=" + address}, {}));
    ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(dir_ / "system_bus"); }, 5000));
    FakeLogind logind(address);
    ASSERT_TRUE(logind.ok());
    StartService();
    ASSERT_TRUE(e2e::WaitFor([&] { return logind.inhibitors() == 1; }, 5000)) << Stderr();
    EXPECT_EQ(logind.asked(), "sleep delay");
    EXPECT_EQ(CountLines(Stderr(), "no login manager"), 0) << Stderr();
    EXPECT_FALSE(logind.Released());

    logind.Announce(true);
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_TRUE(e2e::WaitFor([&] { return logind.Released(); }, 5000)) << "the delay was not let go";
    logind.Announce(false);
    EXPECT_TRUE(e2e::WaitFor([&] { return logind.inhibitors() == 2; }, 5000)) << Stderr();
}

TEST_F(ServiceOnX, NoLoginManagerIsSaidOnce) {
    StartService();
    ASSERT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_EQ(CountLines(Stderr(), "no login manager"), 1) << Stderr();
    EXPECT_NE(ServiceStatus().find("sleep: no login manager"), std::string::npos) << ServiceStatus();
}

// `xset s off` keeps it off; the server's saver turned back on lets it come.
TEST_F(ServiceOnX, XsetOffKeepsItOff) {
    StartService();
    ASSERT_EQ(e2e::Run({"xset", "s", "off"}), 0);
    EXPECT_TRUE(StaysUncovered(kQuietMs)) << ServiceStatus();
    EXPECT_NE(ServiceStatus().find("the desktop keeps the saver off"), std::string::npos) << ServiceStatus();
    ASSERT_EQ(e2e::Run({"xset", "s", "600"}), 0);
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
}

// A player that suspends the server's saver (XScreenSaverSuspend) keeps it
// off where the server's own timeout is no longer than the delay; the
// suspension ends when the player leaves.
TEST_F(ServiceOnX, APlayerThatSuspendsTheServersSaverKeepsItOff) {
    StartService();
    ASSERT_EQ(e2e::Run({"xset", "s", "1"}), 0);
    Display* player = XOpenDisplay(x_->display().c_str());
    ASSERT_NE(player, nullptr);
    XScreenSaverSuspend(player, True);
    XSync(player, False);
    // The server's own blanking is off as well, so the screen shows it too.
    EXPECT_TRUE(StaysUncovered(kQuietMs)) << ServiceStatus();
    XCloseDisplay(player);
    EXPECT_TRUE(e2e::WaitFor([&] { return SaverPid() > 0; }, kStartMs)) << ServiceStatus() << Stderr();
}

// The saver ends on input, and the next idle period starts it again; one
// killed outright is started again at the next idle period too.
TEST_F(ServiceOnX, TheNextIdlePeriodStartsItAgain) {
    StartService();
    ASSERT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EndSaverByInput();
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "not started again after the saver ended\n" << ServiceStatus() << Stderr();

    const pid_t first = SaverPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // The killed saver left no input behind: the service waits a whole
    // delay from its end, not at once.
    ASSERT_TRUE(e2e::WaitFor([&] { return SaverPid() != first; }, 5000));
    EXPECT_EQ(SaverPid(), 0) << "started again at once, not after the next idle period\n" << ServiceStatus();
    ASSERT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_NE(SaverPid(), first);
    EXPECT_EQ(CountLines(Stderr(), "signal 9"), 1) << Stderr();
    EXPECT_EQ(service_.Wait(0), -1) << "the service ended with its saver";
}

// Inhibit from another bus client keeps it off; UnInhibit, or the client's
// leaving the bus, lets it start.  Only the caller ends its inhibitor.
TEST_F(ServiceOnX, InhibitorsKeepItOffWhileTheirCallersAreThere) {
    StartService();
    BusClient player;
    ASSERT_TRUE(player.ok());
    const uint32_t cookie = player.Inhibit("Video player", "Playing a film");
    ASSERT_NE(cookie, 0u) << Stderr();
    EXPECT_TRUE(StaysUncovered(kQuietMs));
    const std::string status = ServiceStatus();
    EXPECT_NE(status.find("inhibitors: 1"), std::string::npos) << status;
    EXPECT_NE(status.find("\"Video player\" because \"Playing a film\""), std::string::npos) << status;
    std::string active;
    ASSERT_EQ(Gdbus({"org.freedesktop.ScreenSaver.GetActive"}, &active), 0);
    EXPECT_EQ(active, "(false,)\n");

    BusClient other;
    EXPECT_EQ(other.UnInhibit(cookie), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_TRUE(StaysUncovered(kQuietMs)) << "another client ended the player's inhibitor";
    EXPECT_EQ(player.UnInhibit(cookie), "");
    ASSERT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    ASSERT_EQ(Gdbus({"org.freedesktop.ScreenSaver.GetActive"}, &active), 0);
    EXPECT_EQ(active, "(true,)\n");

    EndSaverByInput();
    BusClient crashing;
    ASSERT_NE(crashing.Inhibit("Browser", "A call"), 0u);
    EXPECT_TRUE(StaysUncovered(kQuietMs));
    crashing.Close();   // gone from the bus without UnInhibit
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_NE(ServiceStatus().find("inhibitors: 0"), std::string::npos) << ServiceStatus();
}

// SetActive true starts the saver at once, long before the delay.
TEST_F(ServiceOnX, SetActiveStartsItNow) {
    WinIni("[windows]\r\nScreenSaveTimeOut=600\r\n");
    StartService();
    BusClient watcher;
    std::string changes;
    ASSERT_TRUE(watcher.ok() && watcher.WatchActiveChanged(&changes));
    watcher.Pump(100);
    std::string out;
    ASSERT_EQ(Gdbus({"org.freedesktop.ScreenSaver.SetActive", "true"}, &out), 0) << out;
    EXPECT_EQ(out, "(true,)\n");
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    // The old desktop's own path answers as well.
    ASSERT_EQ(e2e::Run({"gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver", "--object-path",
                        "/ScreenSaver", "--method", "org.freedesktop.ScreenSaver.GetActive"},
                       &out),
              0);
    EXPECT_EQ(out, "(true,)\n");
    // A bus call does not end a saver that may be asking for its password.
    ASSERT_EQ(Gdbus({"org.freedesktop.ScreenSaver.SetActive", "false"}, &out), 0) << out;
    EXPECT_EQ(out, "(false,)\n");
    EXPECT_GT(SaverPid(), 0);
    // The saver's start and its end, each told once.
    EndSaverByInput();
    watcher.Pump(500);
    EXPECT_EQ(changes, "10");
}

// Where the desktop owns the bus name, the service says so and still
// starts the saver on idle.
TEST_F(ServiceOnX, ANameTakenIsSaidAndTheServiceGoesOn) {
    BusClient desktop;
    ASSERT_TRUE(desktop.ok() && desktop.TakeName());
    StartService();
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
    EXPECT_EQ(CountLines(Stderr(), "org.freedesktop.ScreenSaver belongs to another program"), 1) << Stderr();
}

// Two services started for one session at once: one runs, the other says
// so and ends with 0.
TEST_F(ServiceOnX, TwoServicesOneRuns) {
    e2e::Child a, b;
    ASSERT_TRUE(e2e::Spawn(a, {TESSALY_EXE, "--service"}, {}, (dir_ / "a.txt").string()));
    ASSERT_TRUE(e2e::Spawn(b, {TESSALY_EXE, "--service"}, {}, (dir_ / "b.txt").string()));
    int status = -1;
    bool aEnded = false;
    ASSERT_TRUE(e2e::WaitFor([&] {
        if ((status = a.Wait(0)) != -1) return aEnded = true;
        return (status = b.Wait(0)) != -1;
    }, 5000)) << "both services still run";
    EXPECT_EQ(status, 0);
    e2e::Child& running = aEnded ? b : a;
    EXPECT_EQ(running.Wait(1000), -1) << "the other service ended too";
    const std::string said = e2e::ReadFile((dir_ / (aEnded ? "a.txt" : "b.txt")).string());
    // The pid, when the other had written it down by then, is the one that runs.
    EXPECT_NE(said.find("already runs for this session"), std::string::npos) << said;
    if (said.find("(pid ") != std::string::npos) {
        EXPECT_NE(said.find("(pid " + std::to_string(running.pid) + ")"), std::string::npos) << said;
    }
    // Another one later is turned away likewise, with status 0.
    std::string out;
    EXPECT_EQ(e2e::Run({"sh", "-c", std::string(TESSALY_EXE) + " --service 2>&1"}, &out), 0);
    EXPECT_NE(out.find("already runs"), std::string::npos) << out;
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus();
    if (const pid_t saver = SaverPid(); saver > 0) kill(saver, SIGKILL);
}

// ScreenSaveActive=0 keeps it off; 1 written into the file turns it on,
// with no restart.
TEST_F(ServiceOnX, ScreenSaveActiveIsFollowedWhenTheFileChanges) {
    WinIni("[windows]\r\nScreenSaveActive=0\r\nScreenSaveTimeOut=2\r\n");
    StartService();
    EXPECT_TRUE(StaysUncovered(kQuietMs)) << ServiceStatus();
    EXPECT_NE(ServiceStatus().find("active: no"), std::string::npos) << ServiceStatus();
    WinIni("[windows]\r\nScreenSaveActive=1\r\nScreenSaveTimeOut=2\r\n");
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
}

// A bad delay gives the default, said once however often the file is read
// again; the service never writes the file.
TEST_F(ServiceOnX, ABadTimeOutGivesTheDefaultAndOneLine) {
    const std::string text = "[windows]\r\nScreenSaveTimeOut=ten\r\n; the user's own comment\r\n";
    WinIni(text);
    StartService();
    EXPECT_NE(ServiceStatus().find("delay: 600 s"), std::string::npos) << ServiceStatus();
    for (int i = 0; i < 3; ++i) {
        WinIni(text);
        Sleep(200);
    }
    EXPECT_NE(ServiceStatus().find("delay: 600 s"), std::string::npos) << ServiceStatus();
    EXPECT_EQ(CountLines(Stderr(), "ScreenSaveTimeOut"), 1) << Stderr();
    EXPECT_EQ(e2e::ReadFile((dir_ / "windows" / "win.ini").string()), text);
    WinIni("[windows]\r\nScreenSaveTimeOut=2\r\n");
    EXPECT_TRUE(CoveredWithin(kStartMs)) << ServiceStatus() << Stderr();
}

// A saver that can't open its display ends at once with status 3: said,
// and tried again only after the next idle period, not in a loop.
TEST_F(ServiceOnX, ASaverWithNoDisplayIsRetriedAfterTheNextIdlePeriod) {
    // The saver is sent to SDL's Wayland driver, and no compositor is there
    // (none in the private runtime folder); the service itself watches the
    // X server.
    setenv("TESSALY_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    StartService();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(e2e::WaitFor([&] { return CountLines(Stderr(), "status 3 (no display)") >= 1; }, kStartMs))
        << Stderr();
    Sleep(3000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int tries = CountLines(Stderr(), "status 3 (no display)");
    EXPECT_LE(tries, int(seconds / kDelayS) + 1) << Stderr();
    EXPECT_GE(tries, 2) << "not tried again after the next idle period\n" << Stderr();
    EXPECT_EQ(service_.Wait(0), -1) << "the service ended";
}

// With no service, --status says so and ends with 1; --service with words
// it doesn't take is refused with 2, and no service starts.
TEST_F(ServiceOnX, StatusWithoutAServiceAndWordsItDoesNotTake) {
    std::string out;
    EXPECT_EQ(e2e::Run({"sh", "-c", std::string(TESSALY_EXE) + " --service --status 2>&1"}, &out), 1);
    EXPECT_NE(out.find("no screen-saver service runs"), std::string::npos) << out;
    EXPECT_EQ(e2e::Run({"sh", "-c", std::string(TESSALY_EXE) + " --service /s 2>&1"}, &out), 2);
    EXPECT_NE(out.find("--service takes --status only"), std::string::npos) << out;
    EXPECT_EQ(ServiceStatus(), "");
}

}  // namespace

#endif
