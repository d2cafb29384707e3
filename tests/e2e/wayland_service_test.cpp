// `tessaly --service` on a Wayland desktop: a headless sway of the test's
// own, this machine's (which offers org_kde_kwin_idle) and the trixie
// root's newer one (ext-idle-notify-v1), with a delay of 2 seconds.  Keys
// are typed with wtype, idle is inhibited on a window with swaymsg as a
// player's zwp_idle_inhibit would; the saver is seen in /proc and through
// `--status`, asked as the session's user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "wayland_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sway;

constexpr int kStartMs = 15000;
constexpr int kQuietMs = 3500;   // longer than the delay

struct Compositor {
    Sway sway;
    const char* name;
    const char* protocol;   // the idle protocol the service is to find there
};
void PrintTo(const Compositor& c, std::ostream* os) { *os << c.name; }

class ServiceOnWayland : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        unsetenv("DISPLAY");
        session_ = std::make_unique<e2e::WaylandSession>(GetParam().sway);
        if (!session_->ok()) GTEST_SKIP() << GetParam().name << ": " << session_->why();
        dir_ = session_->ProgramFolders("service");
        e2e::WriteText((dir_ / "windows" / "win.ini").string(), "[windows]\r\nScreenSaveTimeOut=2\r\n");
        session_->GiveToUser(dir_);
    }

    void TearDown() override {
        if (const pid_t saver = SaverPid(); saver > 0) kill(saver, SIGKILL);
        service_.Kill();
    }

    std::vector<std::string> Environment() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {"WAYLAND_DISPLAY=" + session_->socket(), "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                "HOME=" + (dir_ / "home").string(), "TESSALY_WINDIR=" + (dir_ / "windows").string(),
                "TESSALY_ROOT=" + (dir_ / "c").string(), "DBUS_SESSION_BUS_ADDRESS=",
                std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"};
    }
    std::vector<std::string> AsUser(std::vector<std::string> words) const {
        std::vector<std::string> argv = session_->AsUser();
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    }

    void StartService() {
        ASSERT_TRUE(e2e::Spawn(service_, AsUser({TESSALY_EXE, "--service"}), Environment(),
                               (session_->dir() / "service.txt").string()));
        ASSERT_TRUE(e2e::WaitFor([&] { return !Status().empty(); }, kStartMs)) << Stderr();
    }
    std::string Stderr() const { return e2e::ReadFile((session_->dir() / "service.txt").string()); }

    // --status as the session's user: the service answers no one else.
    std::string Status() const {
        e2e::Child asker;
        const fs::path out = session_->dir() / "status.txt";
        std::vector<std::string> argv = AsUser({"sh", "-c", std::string(TESSALY_EXE) + " --service --status >'" +
                                                                out.string() + "'"});
        if (!e2e::Spawn(asker, argv, Environment()) || asker.Wait(5000) != 0) return "";
        return e2e::ReadFile(out.string());
    }
    // The saver the service started, seen running in /proc.
    pid_t SaverPid() const {
        const std::string s = Status();
        const size_t at = s.find("saver: running, pid ");
        if (at == std::string::npos) return 0;
        const pid_t pid = pid_t(std::atol(s.c_str() + at + 20));
        const std::string cmdline = e2e::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        return cmdline.find(std::string("/s") + '\0') != std::string::npos ? pid : 0;
    }
    bool StartsWithin(int ms) const { return e2e::WaitFor([&] { return SaverPid() > 0; }, ms); }
    bool StaysOff(int ms) const { return !e2e::WaitFor([&] { return SaverPid() > 0; }, ms); }

    std::unique_ptr<e2e::WaylandSession> session_;
    fs::path dir_;
    e2e::Child service_;
};

// Idle for the delay starts the saver; keys before then postpone it; after
// the saver has ended, the next idle period starts it again.
TEST_P(ServiceOnWayland, IdleStartsTheSaverAndKeysPostponeIt) {
    StartService();
    EXPECT_NE(Status().find(GetParam().protocol), std::string::npos) << Status();
    // A key every 0.8 s for 4 s.  On a machine so loaded that two of them
    // came the delay apart, a start would be right: not judged then.
    const auto begin = std::chrono::steady_clock::now();
    auto last = begin;
    int64_t widestGapMs = 0;
    for (int i = 1; i <= 5; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(800 * i));
        ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
        const auto now = std::chrono::steady_clock::now();
        widestGapMs = std::max<int64_t>(widestGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
    }
    if (widestGapMs < 1800) {
        EXPECT_EQ(SaverPid(), 0) << "started though keys came all along\n" << Status();
    }
    ASSERT_TRUE(StartsWithin(kStartMs)) << Status() << Stderr();
    const pid_t first = SaverPid();
    kill(first, SIGTERM);
    ASSERT_TRUE(e2e::WaitFor([&] { return SaverPid() != first; }, 5000)) << Status();
    EXPECT_EQ(SaverPid(), 0) << "started again at once, not after the next idle period";
    EXPECT_TRUE(StartsWithin(kStartMs)) << Status() << Stderr();
    EXPECT_EQ(service_.Wait(0), -1) << Stderr();
}

// A window that inhibits idle (as a player does through zwp_idle_inhibit)
// keeps the saver off: the compositor says nothing of idle meanwhile.
TEST_P(ServiceOnWayland, TheCompositorsIdleInhibitorKeepsItOff) {
    ASSERT_EQ(session_->Msg("[app_id=\"foot\"] inhibit_idle open"), 0);
    StartService();
    EXPECT_TRUE(StaysOff(kQuietMs)) << Status();
    ASSERT_EQ(session_->Msg("[app_id=\"foot\"] inhibit_idle none"), 0);
    EXPECT_TRUE(StartsWithin(kStartMs)) << Status() << Stderr();
}

const Compositor kCompositors[] = {
    {Sway::Host, "this machine's sway", "org_kde_kwin_idle"},
    {Sway::Trixie, "the trixie root's sway", "ext-idle-notify-v1"},
};
std::string CompositorName(const ::testing::TestParamInfo<Compositor>& info) {
    return info.param.sway == Sway::Host ? "HostSway" : "TrixieSway";
}
INSTANTIATE_TEST_SUITE_P(Sway, ServiceOnWayland, ::testing::ValuesIn(kCompositors), CompositorName);

}  // namespace
