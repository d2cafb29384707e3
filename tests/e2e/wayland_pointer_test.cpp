// The saver's pointer on a Wayland desktop: a virtual pointer of the test's
// own moves over the two outputs of a headless sway (640x480 at 0,0 and
// 800x600 at 640,0, a screen of 1440x600), and what the program is told
// is read from its trace; the wake rule is judged by the exit status.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "wayland_pointer.h"
#include "wayland_session.h"
#include "xserver.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sway;

constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;
constexpr int kStillMs = 1000;                 // a saver that is to go on, does for this long
constexpr int kLayoutW = 1440, kLayoutH = 600;  // the outputs' box

class WaylandPointer : public ::testing::TestWithParam<Sway> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        unsetenv("DISPLAY");
        session_ = std::make_unique<e2e::WaylandSession>(GetParam());
        if (!session_->ok()) GTEST_SKIP() << session_->why();
        dir_ = session_->ProgramFolders("pointer");
    }
    void TearDown() override { program_.Kill(); }

    void Start() {
        std::vector<std::string> argv = session_->AsUser();
        argv.insert(argv.end(), {TESSALY_EXE, "/s"});
        const char* asan = std::getenv("ASAN_OPTIONS");
        ASSERT_TRUE(e2e::Spawn(program_, argv,
                               {"WAYLAND_DISPLAY=" + session_->socket(), "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                "HOME=" + (dir_ / "home").string(), "TESSALY_WINDIR=" + (dir_ / "windows").string(),
                                "TESSALY_ROOT=" + (dir_ / "c").string(), "TESSALY_TRACE=" + (dir_ / "trace.txt").string(),
                                std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                               (dir_ / "stderr.txt").string()));
        ASSERT_TRUE(e2e::WaitFor([&] { return session_->Covered(); }, kStartMs))
            << "the saver does not cover the outputs; stderr: " << Stderr();
    }

    // Where the program was last told the pointer is (WM_MOUSEMOVE's
    // lParam, in its saver window's client area, which is the screen); -1s
    // before any.
    std::pair<int, int> LastMove() const {
        std::istringstream trace(e2e::ReadFile(dir_ / "trace.txt"));
        std::pair<int, int> at{-1, -1};
        for (std::string line; std::getline(trace, line);) {
            std::istringstream words(line);
            std::string time, how, hwnd, name, wParam, lParam;
            words >> time >> how >> hwnd >> name >> wParam >> lParam;
            if (name != "WM_MOUSEMOVE" || how != "dispatched") continue;
            const unsigned long l = std::stoul(lParam, nullptr, 16);
            at = {int(l & 0xFFFF), int(l >> 16)};
        }
        return at;
    }
    bool MovedTo(int x, int y) const {
        return e2e::WaitFor([&] { return LastMove() == std::make_pair(x, y); }, kEndMs);
    }

    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    std::unique_ptr<e2e::WaylandSession> session_;
    fs::path dir_;
    e2e::Child program_;
};

// The pointer stands on the second output before the saver starts.  The
// saver first sees it there (sway 1.7 tells a surface that maps under the
// pointer) or where it first moves to (sway 1.10 waits for a move), in the
// screen's terms either way, and measures from there.
TEST_P(WaylandPointer, PlacesAreTheScreensAcrossOutputsAndAMoveOfMoreThan3PixelsWakes) {
    e2e::VirtualPointer pointer(session_->socket());
    if (!pointer.ok()) GTEST_SKIP() << pointer.why();
    ASSERT_TRUE(pointer.MoveTo(1000, 300, kLayoutW, kLayoutH));
    Start();
    ASSERT_TRUE(pointer.MoveBy(1, 0));
    EXPECT_TRUE(MovedTo(1001, 300)) << "last told " << LastMove().first << "," << LastMove().second;
    ASSERT_TRUE(pointer.MoveBy(1, 1));   // 3 pixels from 1000,300 at most: not more than 3
    EXPECT_TRUE(MovedTo(1002, 301));
    EXPECT_EQ(program_.Wait(kStillMs), -1) << "a move of 3 pixels ended the saver";
    ASSERT_TRUE(pointer.MoveBy(2, 0));
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "a move of 4 pixels did not end the saver; stderr: " << Stderr();
}

TEST_P(WaylandPointer, AClickEndsTheSaver) {
    e2e::VirtualPointer pointer(session_->socket());
    if (!pointer.ok()) GTEST_SKIP() << pointer.why();
    ASSERT_TRUE(pointer.MoveTo(100, 100, kLayoutW, kLayoutH));
    Start();
    ASSERT_TRUE(pointer.MoveBy(1, 0));
    ASSERT_TRUE(MovedTo(101, 100)) << "last told " << LastMove().first << "," << LastMove().second;
    EXPECT_EQ(program_.Wait(kStillMs), -1);
    ASSERT_TRUE(pointer.Click(BTN_LEFT));
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "a click did not end the saver; stderr: " << Stderr();
}

std::string Name(const ::testing::TestParamInfo<Sway>& info) { return info.param == Sway::Host ? "HostSway" : "TrixieSway"; }
INSTANTIATE_TEST_SUITE_P(Sway, WaylandPointer, ::testing::Values(Sway::Host, Sway::Trixie), Name);

}  // namespace
