// service.cpp - `tessaly --service`: the loop that starts the saver once the
// desktop has been idle for the delay of win.ini.
//
// The loop sleeps in one poll() on every connection it has (the display,
// the session bus, the system bus, win.ini's folder, its signals, the
// status socket) with, as its only timer, the next moment at which the
// delay could have passed.  Input in between does not wake it: at that
// moment it asks the display how long the desktop has really been idle, and
// sleeps again for what is missing.
#include "service.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../internal/backend.h"
#include "../kernel/environment.h"
#include "bus_poll.h"
#include "idle_settings.h"
#include "idle_source.h"
#include "saver_process.h"
#include "screensaver_bus.h"
#include "service_lock.h"
#include "settings_watch.h"
#include "sleep_lock.h"

namespace plat::service {
namespace {

constexpr int kStatusUsage = 2;
constexpr int kStatusNoService = 1;
// While the desktop keeps the saver off (xset s off), it is asked again this
// often at most: nothing tells when it is turned back on.
constexpr int64_t kOffRecheckMs = 60 * 1000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string WindowsDirectoryOfSession() {
    std::string dir = Env("TESSALY_WINDIR");
    if (dir.empty()) dir = kernel::DefaultWindowsDirectory();
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) std::filesystem::create_directories(dir, ec);
    return dir;
}

// Text a bus caller gave, shown on one line: control characters become '?'.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

class Service final : public SaverControl {
public:
    Service(std::unique_ptr<IdleSource> idle, const std::string& windowsDir, const std::string& socketPath)
        : idle_(std::move(idle)), watch_(windowsDir), status_(socketPath), bus_(*this), sleep_(*this) {
        settings_ = reader_.Read();
        idle_->SetDelay(DelayMs());
        countFromMs_ = NowMs();   // a service started in an idle session waits a whole delay
    }

    int Run(int signalFd);

    // SaverControl, for the bus interfaces.
    bool SaverRuns() const override { return saver_.Running(); }
    uint32_t ActiveSeconds() const override {
        return saver_.Running() ? uint32_t((NowMs() - saver_.StartedAtMs()) / 1000) : 0;
    }
    uint32_t IdleSeconds() override { return uint32_t(CountedIdleMs(NowMs()).value_or(0) / 1000); }
    bool StartSaverNow() override { return StartSaver(NowMs()); }
    void SimulateActivity() override {
        countFromMs_ = NowMs();
        idle_->SimulateActivity();
    }
    // The loop looks again after every event, an inhibitor's coming and going among them.
    void InhibitorsChanged() override {}
    void BeforeSleep() override {
        if (settings_.active) StartSaver(NowMs());
    }

private:
    int64_t DelayMs() const { return int64_t(settings_.delaySeconds) * 1000; }
    std::optional<int64_t> CountedIdleMs(int64_t now);
    void Evaluate(int64_t now);
    bool StartSaver(int64_t now);
    void SaverEnded(int64_t now);
    std::string Status(int64_t now);
    int Poll(int signalFd);
    bool HandleSignals(int signalFd);

    std::unique_ptr<IdleSource> idle_;
    SettingsReader reader_;
    IdleSettings settings_;
    SettingsWatch watch_;
    StatusSocket status_;
    SaverProcess saver_;
    ScreenSaverBus bus_;
    SleepLock sleep_;
    int64_t countFromMs_ = 0;     // idle counts from no earlier than this (the saver's end, simulated input)
    int64_t wakeAtMs_ = -1;       // the next moment the delay could pass; -1: an event will tell
    bool off_ = false;            // the desktop keeps the saver off
    bool ending_ = false;
};

// How long the desktop has been idle as the service counts it: the
// display's idle time, but no more than since the last saver ended (the
// next idle period starts there).  None while an event-driven source has not
// yet said that the delay has passed.
std::optional<int64_t> Service::CountedIdleMs(int64_t now) {
    const IdleReading reading = idle_->Read();
    off_ = reading.off;
    if (!reading.idleMs) return std::nullopt;
    return std::max<int64_t>(0, std::min(*reading.idleMs, now - countFromMs_));
}

void Service::Evaluate(int64_t now) {
    wakeAtMs_ = -1;
    // Nothing to count while the saver runs, it is turned off, or a player
    // holds it off: its end, the file or the bus wakes the loop.
    if (saver_.Running() || !settings_.active || bus_.Inhibited()) return;
    const std::optional<int64_t> idle = CountedIdleMs(now);
    const int64_t delay = DelayMs();
    if (off_) {
        wakeAtMs_ = now + std::min(delay, kOffRecheckMs);
        return;
    }
    if (!idle) return;    // the source's own event says when the delay has passed
    if (*idle >= delay) {
        StartSaver(now);
        return;
    }
    wakeAtMs_ = now + (delay - *idle);
}

bool Service::StartSaver(int64_t now) {
    if (saver_.Running()) return true;
    if (!saver_.Start(now)) {
        // Tried again only after another whole delay, not in a loop.
        countFromMs_ = now;
        return false;
    }
    bus_.EmitActiveChanged(true);
    return true;
}

void Service::SaverEnded(int64_t now) {
    countFromMs_ = now;
    idle_->Restart();
    bus_.EmitActiveChanged(false);
}

std::string Service::Status(int64_t now) {
    const int64_t idle = CountedIdleMs(now).value_or(0);
    std::string s;
    s += "service: pid " + std::to_string(getpid()) + "\n";
    s += "idle source: " + std::string(idle_->Name()) + "\n";
    s += "idle: " + std::to_string(idle / 1000) + " s\n";
    s += "delay: " + std::to_string(settings_.delaySeconds) + " s\n";
    s += std::string("active: ") + (settings_.active ? "yes" : "no (ScreenSaveActive=0)") +
         (off_ ? "; the desktop keeps the saver off" : "") + "\n";
    if (saver_.Running())
        s += "saver: running, pid " + std::to_string(saver_.Pid()) + ", for " + std::to_string(ActiveSeconds()) + " s\n";
    else
        s += "saver: not running\n";
    if (wakeAtMs_ >= 0) s += "next look: in " + std::to_string((std::max<int64_t>(0, wakeAtMs_ - now) + 999) / 1000) + " s\n";
    s += "bus: " + bus_.Describe() + "\n";
    s += "sleep: " + sleep_.Describe() + "\n";
    s += "inhibitors: " + std::to_string(bus_.Inhibitors().size()) + "\n";
    for (const auto& i : bus_.Inhibitors())
        s += "  " + std::to_string(i.cookie) + ": \"" + Printable(i.app) + "\" because \"" + Printable(i.reason) +
             "\" (" + Printable(i.sender) + ")\n";
    return s;
}

bool Service::HandleSignals(int signalFd) {
    signalfd_siginfo info;
    bool childEnded = false;
    while (read(signalFd, &info, sizeof info) == ssize_t(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) childEnded = true;
        else ending_ = true;
    }
    return childEnded;
}

int Service::Poll(int signalFd) {
    enum { kSignals, kIdle, kWatch, kStatus, kSession, kSystem, kCount };
    pollfd fds[kCount];
    int64_t deadline = wakeAtMs_;
    if (const int64_t at = sleep_.LetSleepAtMs(); at >= 0 && (deadline < 0 || at < deadline)) deadline = at;
    fds[kSignals] = {signalFd, POLLIN, 0};
    fds[kIdle] = {idle_->Fd(), POLLIN, 0};
    fds[kWatch] = {watch_.Fd(), POLLIN, 0};
    fds[kStatus] = {status_.Fd(), POLLIN, 0};
    fds[kSession] = bus_.Bus() ? BusPollFd(bus_.Bus(), &deadline) : pollfd {-1, 0, 0};
    fds[kSystem] = sleep_.Bus() ? BusPollFd(sleep_.Bus(), &deadline) : pollfd {-1, 0, 0};
    int timeout = -1;
    if (deadline >= 0) timeout = int(std::clamp<int64_t>(deadline - NowMs(), 0, INT32_MAX));
    if (idle_->Flush()) timeout = 0;
    const int n = poll(fds, kCount, timeout);
    if (n < 0) return errno == EINTR ? 0 : -1;

    const int64_t now = NowMs();
    if (fds[kSignals].revents && HandleSignals(signalFd) && saver_.Reap()) SaverEnded(now);
    if (fds[kIdle].revents & (POLLERR | POLLHUP)) return -1;
    if (!idle_->Dispatch(fds[kIdle].revents & POLLIN)) return -1;
    if (fds[kWatch].revents && watch_.Changed()) {
        settings_ = reader_.Read();
        idle_->SetDelay(DelayMs());
    }
    if (!bus_.Process()) {
        std::fprintf(stderr, "tessaly: the session bus was lost\n");
        bus_.Lost();
    }
    if (!sleep_.Process()) sleep_.Lost();
    if (sleep_.LetSleepAtMs() >= 0 && (now >= sleep_.LetSleepAtMs() || !saver_.Running())) sleep_.LetSleep();
    if (fds[kStatus].revents) status_.Answer(Status(now));
    return 0;
}

int Service::Run(int signalFd) {
    while (!ending_) {
        Evaluate(NowMs());
        if (Poll(signalFd) < 0) {
            std::fprintf(stderr, "tessaly: the display's connection was lost; the service ends\n");
            return 0;
        }
    }
    // A saver that runs is left running: it may be guarding the screen.
    return 0;
}

int RunService() {
    const std::string key = SessionKey();
    if (key.empty()) {
        std::fprintf(stderr, "tessaly: no desktop to watch (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return kStatusNoDisplay;
    }
    const std::string lockPath = LockPath(key);
    if (lockPath.empty()) {
        std::fprintf(stderr, "tessaly: no private runtime folder for the service's lock\n");
        return kStatusUsage;
    }
    ServiceLock lock(lockPath);
    if (!lock.held()) {
        if (lock.holder() > 0)
            std::fprintf(stderr, "tessaly: the screen-saver service already runs for this session (pid %d)\n",
                         int(lock.holder()));
        else
            std::fprintf(stderr, "tessaly: the screen-saver service already runs for this session\n");
        return 0;
    }

    // Signals are read from a descriptor in the loop, not handled in between.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);

    std::unique_ptr<IdleSource> idle = key.compare(0, 7, "wayland") == 0 ? OpenWaylandIdle() : OpenXIdle();
    if (!idle) return kStatusNoDisplay;
    const std::string windowsDir = WindowsDirectoryOfSession();
    kernel::SetWindowsDirectory(windowsDir);
    Service service(std::move(idle), windowsDir, SocketPath(key));
    const int status = service.Run(signalFd);
    close(signalFd);
    return status;
}

int PrintStatus() {
    const std::string key = SessionKey();
    std::string text;
    if (key.empty() || !AskStatus(SocketPath(key), text)) {
        std::fprintf(stderr, "tessaly: no screen-saver service runs for this session\n");
        return kStatusNoService;
    }
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

bool AnswerServiceWords(int argc, char** argv, int* status) {
    if (argc < 2 || std::strcmp(argv[1], "--service") != 0) return false;
    if (argc == 2) *status = RunService();
    else if (argc == 3 && std::strcmp(argv[2], "--status") == 0) *status = PrintStatus();
    else {
        std::fprintf(stderr, "tessaly: --service takes --status only\n");
        *status = kStatusUsage;
    }
    return true;
}

}  // namespace plat::service
