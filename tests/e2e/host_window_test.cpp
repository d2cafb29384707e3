// The saver started by a host that hands it a window: a window of the
// test's own (as a saver daemon makes one), and the real screen locker.
// Looked at through the X root's pixels and the process table.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/src/internal/backend.h"
#include "xserver.h"

#ifdef TESSALY_HAVE_SDL
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;
constexpr uint32_t kBackground = 0x3060C0;   // the host window's own colour, before we draw
constexpr uint32_t kWhite = 0xFFFFFF;

long Count(const plat::Surface& s, const plat::Rect& r, uint32_t colour) {
    long n = 0;
    for (int y = std::max(0, r.top); y < std::min(s.height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(s.width, r.right); ++x) n += s.at(x, y) == colour;
    return n;
}

long Area(const plat::Rect& r) { return long(r.width()) * r.height(); }

// The fallback picture fills r: black, with the white line of text somewhere in it.
bool SaverPictureIn(const plat::Surface& s, const plat::Rect& r) {
    return s.width >= r.right && s.height >= r.bottom && Count(s, r, 0) > Area(r) * 8 / 10 && Count(s, r, kWhite) > 20;
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = e2e::ReadFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
            out.push_back(pid_t(std::stoi(name)));
    }
    return out;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Gone, or ended and waiting only for a parent to collect it.
bool NotRunning(pid_t pid) {
    if (Gone(pid)) return true;
    const std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// The first process of this name (its command) below pid, searched breadth first; 0 if none.
pid_t Descendant(pid_t pid, const std::string& command) {
    std::vector<pid_t> level{pid};
    while (!level.empty()) {
        std::vector<pid_t> next;
        for (pid_t p : level)
            for (pid_t c : ChildrenOf(p)) {
                std::string comm = e2e::ReadFile("/proc/" + std::to_string(c) + "/comm");
                if (!comm.empty() && comm.back() == '\n') comm.pop_back();
                if (comm == command) return c;
                next.push_back(c);
            }
        level = std::move(next);
    }
    return 0;
}

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        x_ = std::make_unique<e2e::VirtualX>(/*whiteRoot=*/true);
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        display_ = XOpenDisplay(x_->display().c_str());
        ASSERT_NE(display_, nullptr);
        char tmpl[] = "/tmp/tessaly-host-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "windows");
        fs::create_directories(dir_ / "c");   // no demo module unless a test puts one there
        leakOptions_ = e2e::LeakOptions(dir_.string());
    }

    void TearDown() override {
        if (program_.pid > 0) program_.Kill();
        if (display_) XCloseDisplay(display_);
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
        else if (!dir_.empty()) std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", dir_.c_str());
    }

    // A window of ours, shown in its own colour, as a saver host makes one.
    Window MakeWindow(const plat::Rect& r) {
        const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), r.left, r.top,
                                             unsigned(r.width()), unsigned(r.height()), 0, 0, kBackground);
        XMapWindow(display_, w);
        XSync(display_, False);
        EXPECT_TRUE(e2e::WaitFor([&] { return Count(x_->Screenshot(), r, kBackground) == Area(r); }, kStartMs))
            << "the test's window does not show";
        return w;
    }

    std::vector<std::string> Environment() const {
        return {"TESSALY_WINDIR=" + (dir_ / "windows").string(), "TESSALY_ROOT=" + (dir_ / "c").string(),
                "LSAN_OPTIONS=" + leakOptions_, "TESSALY_SCALE=1"};
    }

    void Start(const std::vector<std::string>& words, std::vector<std::string> env) {
        std::vector<std::string> argv{TESSALY_EXE};
        argv.insert(argv.end(), words.begin(), words.end());
        for (const auto& e : Environment()) env.push_back(e);
        ASSERT_TRUE(e2e::Spawn(program_, argv, env, (dir_ / "stderr.txt").string()));
    }

    plat::Surface ShotWhen(const std::function<bool(const plat::Surface&)>& pred, int ms = kStartMs) {
        plat::Surface shot;
        if (!e2e::WaitFor([&] { shot = x_->Screenshot(); return shot.width > 0 && pred(shot); }, ms))
            e2e::SavePng(shot, (dir_ / ("unexpected-" + std::to_string(++misses_) + ".png")).string());
        return shot;
    }

    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    std::unique_ptr<e2e::VirtualX> x_;
    Display* display_ = nullptr;
    fs::path dir_;
    e2e::Child program_;
    std::string leakOptions_;
    int misses_ = 0;
};

TEST_F(HostWindow, DrawsIntoTheWindowFollowsItsSizeTakesNoInputAndEndsOnSigterm) {
    const plat::Rect first{100, 80, 420, 320};
    const Window w = MakeWindow(first);
    std::ostringstream id;
    id << "0x" << std::hex << w;
    // The variable alone, as the screen locker starts its saver: no words.
    Start({}, {"XSCREENSAVER_WINDOW=" + id.str()});
    plat::Surface shot = ShotWhen([&](const plat::Surface& s) { return SaverPictureIn(s, first); });
    ASSERT_TRUE(SaverPictureIn(shot, first)) << "no saver picture in the window; stderr: " << Stderr();
    EXPECT_EQ(Count(shot, first, kBackground), 0) << "the picture does not fill the window";
    const plat::Rect outside{0, 0, shot.width, first.top};
    EXPECT_EQ(Count(shot, outside, kWhite), Area(outside)) << "drawn outside the window";

    // The host resizes its window: the picture fills the new size.
    const plat::Rect second{100, 80, 580, 440};
    XResizeWindow(display_, w, unsigned(second.width()), unsigned(second.height()));
    XSync(display_, False);
    shot = ShotWhen([&](const plat::Surface& s) {
        return SaverPictureIn(s, second) && Count(s, second, kBackground) == 0;
    });
    EXPECT_TRUE(SaverPictureIn(shot, second) && Count(shot, second, kBackground) == 0)
        << "the picture does not follow the window's size";

    // Keys, clicks and moves are the host's: the saver neither ends nor prompts.
    ASSERT_EQ(e2e::Xdotool({"mousemove", "300", "200", "sleep", "0.1", "mousemove", "350", "260", "click", "1",
                            "key", "space"}), 0);
    EXPECT_EQ(program_.Wait(1500), -1) << "input ended the saver; stderr: " << Stderr();

    ASSERT_EQ(kill(program_.pid, SIGTERM), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "not a clean end on SIGTERM; stderr: " << Stderr();
}

TEST_F(HostWindow, RunsTheDemoModuleInTheWindowAndEndsItOnSigterm) {
    fs::copy_file(fs::path(TESSALY_BUILD_DIR) / "ssquil.ssv", dir_ / "c" / "ssquil.ssv");
    const plat::Rect r{50, 50, 450, 350};
    const Window w = MakeWindow(r);
    Start({"-window-id", std::to_string(w)}, {});
    pid_t module = 0;
    ASSERT_TRUE(e2e::WaitFor([&] { return (module = Descendant(program_.pid, "ssquil.ssv")) != 0; }, kStartMs))
        << "the demo module did not start; stderr: " << Stderr();
    // The module's picture: many colours, none of them the window's own.
    const plat::Surface shot = ShotWhen([&](const plat::Surface& s) {
        return Count(s, r, kBackground) == 0 && Count(s, r, 0) < Area(r) / 2;
    });
    EXPECT_EQ(Count(shot, r, kBackground), 0) << "the module's picture does not fill the window";
    EXPECT_LT(Count(shot, r, 0), Area(r) / 2) << "no picture of the module's";
    if (const char* folder = std::getenv("TESSALY_E2E_SHOTS"); folder && *folder)
        e2e::SavePng(shot, (fs::path(folder) / "host-window.png").string());

    ASSERT_EQ(kill(program_.pid, SIGTERM), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "not a clean end on SIGTERM; stderr: " << Stderr();
    EXPECT_TRUE(Gone(module)) << "the demo module outlived the saver";
}

// The X server goes away under the host's window: the run ends as on the
// saver's own display, with a line on stderr and its module ended.
TEST_F(HostWindow, ALostDisplayEndsTheRunAndItsModule) {
    fs::copy_file(fs::path(TESSALY_BUILD_DIR) / "ssquil.ssv", dir_ / "c" / "ssquil.ssv");
    const Window w = MakeWindow({50, 50, 450, 350});
    Start({"-window-id", std::to_string(w)}, {});
    pid_t module = 0;
    ASSERT_TRUE(e2e::WaitFor([&] { return (module = Descendant(program_.pid, "ssquil.ssv")) != 0; }, kStartMs))
        << "the demo module did not start; stderr: " << Stderr();

    // The window outlives the test's own connection, so that what the saver
    // meets is the server's end, not first its window's (which ends the run
    // as the host's SIGTERM does).
    XSetCloseDownMode(display_, RetainPermanent);
    XCloseDisplay(display_);
    display_ = nullptr;
    x_.reset();
    EXPECT_EQ(program_.Wait(kEndMs), plat::kStatusNoDisplay) << "not a clean end (-2: a signal); stderr: " << Stderr();
    EXPECT_NE(Stderr().find("connection to the X display was lost"), std::string::npos) << Stderr();
    EXPECT_TRUE(e2e::WaitFor([&] { return NotRunning(module); }, kEndMs)) << "the demo module outlived the saver";
}

// A locker starts one saver per monitor, at once, each in a window of its
// own: each is a screen of its own, where only one copy runs.
TEST_F(HostWindow, OneSaverRunsInEachWindow) {
    const plat::Rect left{0, 0, 400, 300}, right{400, 0, 800, 300};
    const Window a = MakeWindow(left), b = MakeWindow(right);
    e2e::Child second, third;
    Start({"-window-id", std::to_string(a)}, {});
    std::vector<std::string> env = Environment();
    ASSERT_TRUE(e2e::Spawn(second, {TESSALY_EXE, "-window-id", std::to_string(b)}, env, "/dev/null"));
    const plat::Surface shot = ShotWhen([&](const plat::Surface& s) {
        return SaverPictureIn(s, left) && SaverPictureIn(s, right);
    });
    EXPECT_TRUE(SaverPictureIn(shot, left) && SaverPictureIn(shot, right)) << "not a saver in each window";
    EXPECT_EQ(program_.Wait(0), -1);
    EXPECT_EQ(second.Wait(0), -1);
    // A second saver for a window that has one ends at once, as a second copy does.
    ASSERT_TRUE(e2e::Spawn(third, {TESSALY_EXE, "-window-id", std::to_string(a)}, env, "/dev/null"));
    EXPECT_EQ(third.Wait(kEndMs), 0);
    kill(second.pid, SIGTERM);
    EXPECT_EQ(second.Wait(kEndMs), 0);
}

TEST_F(HostWindow, RootDrawsOnTheWholeScreen) {
    Start({"-root"}, {"XSCREENSAVER_WINDOW="});
    const plat::Rect all{0, 0, 800, 600};
    const plat::Surface shot = ShotWhen([&](const plat::Surface& s) { return SaverPictureIn(s, all); });
    EXPECT_TRUE(SaverPictureIn(shot, all)) << "the root shows no saver picture; stderr: " << Stderr();
    ASSERT_EQ(kill(program_.pid, SIGTERM), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "stderr: " << Stderr();
}

TEST_F(HostWindow, HostWordsThatCantBeMeantAreErrors) {
    struct Case {
        std::vector<std::string> words;
        std::string env;
        int status;
        std::string says;
    } cases[] = {
        {{"-window-id"}, "", 2, "-window-id needs"},
        {{"-window-id", "twelve"}, "", 2, "not 'twelve'"},
        {{"-root", "/c"}, "", 2, "can't go with '/c'"},
        {{}, "XSCREENSAVER_WINDOW=window", 2, "XSCREENSAVER_WINDOW must be"},
        {{"-window-id", "0x1fffff0"}, "", 3, "can't draw into the host's window"},
    };
    for (const Case& c : cases) {
        Start(c.words, {c.env.empty() ? "XSCREENSAVER_WINDOW=" : c.env});
        EXPECT_EQ(program_.Wait(kEndMs), c.status) << c.says;
        EXPECT_NE(Stderr().find(c.says), std::string::npos) << Stderr();
    }
}

// The screen locker, started as a person starts it, with Tessaly as its saver.
TEST_F(HostWindow, ShowsInsideTheScreenLocker) {
    const fs::path saver = fs::path(TESSALY_BUILD_DIR) / "saver_tessaly";
    if (access("/usr/bin/xsecurelock", X_OK) != 0) GTEST_SKIP() << "xsecurelock is not installed (Debian package xsecurelock)";
    ASSERT_EQ(access(saver.c_str(), X_OK), 0) << saver;
    e2e::Child locker;
    std::vector<std::string> env = Environment();
    env.push_back("XSECURELOCK_SAVER=" + saver.string());
    env.push_back("XSECURELOCK_NO_COMPOSITE=1");
    ASSERT_TRUE(e2e::Spawn(locker, {"xsecurelock"}, env, (dir_ / "stderr.txt").string()));
    const plat::Rect all{0, 0, 800, 600};
    const plat::Surface shot = ShotWhen([&](const plat::Surface& s) { return SaverPictureIn(s, all); });
    EXPECT_TRUE(SaverPictureIn(shot, all)) << "the locker shows no saver picture; stderr: " << Stderr();
    const pid_t tessaly = Descendant(locker.pid, "saver_tessaly");
    EXPECT_NE(tessaly, 0) << "no saver_tessaly below the locker";
    if (const char* folder = std::getenv("TESSALY_E2E_SHOTS"); folder && *folder)
        e2e::SavePng(shot, (fs::path(folder) / "locker.png").string());

    // Ended as its host ends it: the locker's SIGTERM takes the saver with it.
    kill(locker.pid, SIGTERM);
    EXPECT_NE(locker.Wait(kEndMs), -1) << "the locker did not end";
    if (tessaly) {
        EXPECT_TRUE(e2e::WaitFor([&] { return Gone(tessaly); }, kEndMs)) << "saver_tessaly outlived its locker";
    }
    // The locker destroys its saver's window on purpose: the requests still
    // on their way about it fail, and that is no error worth a line.
    EXPECT_EQ(Stderr().find("X error"), std::string::npos) << Stderr();
}

// With the X server's compositing in use, the locker's windows are drawn
// through the compositor's overlay, which a shot of the root does not show;
// the saver, showing the sample module as an installed one does, still
// runs below it and ends with it, and no X error about the window the
// locker destroyed reaches stderr.
TEST_F(HostWindow, EndsWithTheComposingScreenLockerWithoutAnXError) {
    const fs::path saver = fs::path(TESSALY_BUILD_DIR) / "saver_tessaly";
    if (access("/usr/bin/xsecurelock", X_OK) != 0) GTEST_SKIP() << "xsecurelock is not installed (Debian package xsecurelock)";
    e2e::Child locker;
    std::vector<std::string> env{"TESSALY_WINDIR=" + (dir_ / "windows").string(), "LSAN_OPTIONS=" + leakOptions_,
                                 "XSECURELOCK_SAVER=" + saver.string()};
    ASSERT_TRUE(e2e::Spawn(locker, {"xsecurelock"}, env, (dir_ / "stderr.txt").string()));
    pid_t tessaly = 0;
    EXPECT_TRUE(e2e::WaitFor([&] { return (tessaly = Descendant(locker.pid, "saver_tessaly")) != 0; }, kEndMs))
        << "no saver_tessaly below the locker; stderr: " << Stderr();
    usleep(1000 * 1000);   // the saver draws for a while
    kill(locker.pid, SIGTERM);
    EXPECT_NE(locker.Wait(kEndMs), -1) << "the locker did not end";
    if (tessaly) {
        EXPECT_TRUE(e2e::WaitFor([&] { return Gone(tessaly); }, kEndMs)) << "saver_tessaly outlived its locker";
    }
    EXPECT_EQ(Stderr().find("X error"), std::string::npos) << Stderr();
}

}  // namespace

#else

TEST(HostWindow, NeedsSdl) { GTEST_SKIP() << "this build has no SDL2: tessaly can't draw into a host's window"; }

#endif
