// The protected saver on a compositor that lets no client lock it: a
// headless weston (software renderer, one output, a magenta background),
// which offers neither a session lock nor a layer shell.  The saver then
// covers the output with a full-screen window and says on stderr, once,
// that the password only hides the picture.
//
// Judged from outside: the output's picture (weston's own screenshooter,
// which the compositor allows with --debug), the saver's stderr and its
// exit status.  The headless weston has no seat, so no key can be typed:
// the run is ended with SIGTERM, which must end it with 0 and give the
// desktop back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "wayland_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;
constexpr int kHoldMs = 1000;
constexpr int kEndMs = 10000;
constexpr uid_t kNobody = 65534;   // weston, like the saver, runs as a user, not root
constexpr const char* kLine =
    "tessaly: this compositor lets no client lock the session: the password only hides the picture\n";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A headless weston of the test's own, in a temporary folder.
class Weston {
public:
    Weston() {
        for (const char* tool : {"weston", "weston-screenshooter"})
            if (!e2e::OnPath(tool)) { why_ = std::string(tool) + " is not installed (Debian package weston)"; return; }
        if (!e2e::OnPath("convert")) { why_ = "convert is not installed (Debian package imagemagick)"; return; }
        if (!e2e::OnPath("setpriv") && getuid() == 0) { why_ = "setpriv is not installed (Debian package util-linux)"; return; }
        char tmpl[] = "/tmp/tessaly-weston-XXXXXX";
        if (!mkdtemp(tmpl)) { why_ = "no temporary folder"; return; }
        dir_ = tmpl;
        user_ = getuid() == 0 ? kNobody : getuid();
        for (const char* sub : {"runtime", "shots", "saver/windows", "saver/c", "saver/runtime", "saver/home"})
            fs::create_directories(dir_ / sub);
        // No idle fade: weston's own black would pass for the saver's cover.
        e2e::WriteText(dir_ / "weston.ini",
                       "[core]\nidle-time=0\n[shell]\nbackground-color=0xffff00ff\npanel-position=none\n");
        Own();
        if (!e2e::Spawn(weston_,
                        Cmd({"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                             "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "HOME=" + dir_.string(), "weston",
                             "--backend=headless-backend.so", "--use-pixman", "--width=640", "--height=480",
                             "--socket=wayland-t", "--config=" + (dir_ / "weston.ini").string(), "--debug"}),
                        {}, (dir_ / "weston.txt").string())) {
            why_ = "weston could not be started";
            return;
        }
        socket_ = (dir_ / "runtime" / "wayland-t").string();
        const auto fail = [&](const std::string& what) {
            const std::string log = e2e::ReadFile(dir_ / "weston.txt");
            why_ = what + ": " + log.substr(log.size() > 600 ? log.size() - 600 : 0);
        };
        if (!e2e::WaitFor([&] { return weston_.Wait(0) == -1 && fs::exists(socket_); }, kStartMs)) {
            fail("the headless weston did not start");
            return;
        }
        if (e2e::OnPath("wayland-info")) {
            std::string globals;
            e2e::Run({"env", "WAYLAND_DISPLAY=" + socket_, "wayland-info"}, &globals);
            for (const char* offered : {"ext_session_lock_manager_v1", "zwlr_layer_shell_v1"})
                if (globals.find(offered) != std::string::npos) {
                    fail(std::string("this weston offers ") + offered + ", so the saver would not need a window");
                    return;
                }
        }
        if (!e2e::WaitFor([&] { return Bare(); }, kStartMs)) {
            fail("weston never showed its magenta background");
            return;
        }
        ok_ = true;
    }
    ~Weston() {
        if (weston_.pid > 0) {
            kill(weston_.pid, SIGTERM);
            if (weston_.Wait(5000) == -1) weston_.Kill();
        }
        if (!dir_.empty() && !keep_) fs::remove_all(dir_);
    }

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    const fs::path& dir() const { return dir_; }
    const std::string& socket() const { return socket_; }
    bool running() { return weston_.Wait(0) == -1; }

    // The command that runs argv as the compositor's user.
    std::vector<std::string> Cmd(std::vector<std::string> argv) const {
        if (getuid() != 0) return argv;
        const std::string id = std::to_string(user_);
        std::vector<std::string> as{"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--pdeathsig", "KILL"};
        as.insert(as.end(), argv.begin(), argv.end());
        return as;
    }
    // Everything in the folder is the compositor's user's.
    void Own() const {
        if (getuid() != 0) return;
        (void)!chown(dir_.c_str(), user_, user_);
        for (const auto& e : fs::recursive_directory_iterator(dir_)) (void)!chown(e.path().c_str(), user_, user_);
        chmod((dir_ / "runtime").c_str(), 0700);
        chmod((dir_ / "saver" / "runtime").c_str(), 0700);
    }

    // The whole screen's picture; empty on failure.
    plat::Surface Shot() const {
        const fs::path shots = dir_ / "shots";
        for (const auto& e : fs::directory_iterator(shots)) fs::remove(e.path());
        if (e2e::Run(Cmd({"sh", "-c", "cd \"$1\" && WAYLAND_DISPLAY=\"$2\" exec weston-screenshooter >/dev/null 2>&1",
                          "sh", shots.string(), socket_})) != 0)
            return {};
        for (const auto& e : fs::directory_iterator(shots)) {
            std::string ppm;
            if (e2e::Run({"convert", e.path().string(), "-depth", "8", "ppm:-"}, &ppm) != 0) return {};
            return e2e::ParsePpm(ppm);
        }
        return {};
    }
    // Magenta all over: the desktop with nothing on top.
    bool Bare() const {
        const auto s = Shot();
        return s.width > 0 && size_t(e2e::MagentaPixels(s)) == s.pixels.size();
    }
    // Shot, with no magenta, and black for the most part (the saver's picture).
    bool Covered() const {
        const auto s = Shot();
        long black = 0;
        for (uint32_t p : s.pixels) black += p == 0;
        return s.width > 0 && e2e::MagentaPixels(s) == 0 && black >= long(s.pixels.size()) * 3 / 4;
    }
    std::string Describe(const std::string& name) {
        keep_ = true;
        const auto s = Shot();
        if (!s.width) return "no shot; folder " + dir_.string();
        e2e::SavePng(s, (dir_ / (name + ".png")).string());
        return std::to_string(e2e::MagentaPixels(s)) + " of " + std::to_string(s.pixels.size()) +
               " pixels magenta; picture in " + dir_.string();
    }

private:
    bool ok_ = false;
    bool keep_ = false;
    std::string why_, socket_;
    fs::path dir_;
    uid_t user_ = 0;
    e2e::Child weston_;
};

TEST(OnWeston, ProtectedSaverCoversWithAWindowAndSaysOnceThatItCannotLock) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    unsetenv("DISPLAY");
    Weston weston;
    if (!weston.ok()) GTEST_SKIP() << weston.why();

    const fs::path saver = weston.dir() / "saver";
    e2e::WriteText(saver / "windows" / "control.ini", e2e::ProtectedIni("abc"));
    weston.Own();

    const std::string errors = (saver / "stderr.txt").string();
    const char* asan = std::getenv("ASAN_OPTIONS");
    e2e::Child run;
    ASSERT_TRUE(e2e::Spawn(run, weston.Cmd({TESSALY_EXE, "/s"}),
                           {"WAYLAND_DISPLAY=" + weston.socket(), "XDG_RUNTIME_DIR=" + (saver / "runtime").string(),
                            "HOME=" + (saver / "home").string(), "TESSALY_WINDIR=" + (saver / "windows").string(),
                            "TESSALY_ROOT=" + (saver / "c").string(),
                            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                           errors));

    ASSERT_TRUE(e2e::WaitFor([&] { return weston.Covered(); }, kStartMs))
        << "the output is not covered: " << weston.Describe("start") << "; stderr: " << e2e::ReadFile(errors);
    EXPECT_FALSE(e2e::WaitFor([&] { return !weston.Covered(); }, kHoldMs))
        << "the cover went: " << weston.Describe("held");
    EXPECT_EQ(run.Wait(0), -1) << "the saver ended; stderr: " << e2e::ReadFile(errors);
    EXPECT_EQ(Count(e2e::ReadFile(errors), kLine), 1u) << "stderr: " << e2e::ReadFile(errors);

    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(kEndMs), 0) << "SIGTERM did not end the saver with 0; stderr: " << e2e::ReadFile(errors);
    EXPECT_TRUE(e2e::WaitFor([&] { return weston.Bare(); }, kEndMs))
        << "the desktop did not come back: " << weston.Describe("after");
    EXPECT_EQ(Count(e2e::ReadFile(errors), kLine), 1u) << "stderr: " << e2e::ReadFile(errors);
    EXPECT_TRUE(weston.running()) << "weston ended under the saver";
}

}  // namespace
