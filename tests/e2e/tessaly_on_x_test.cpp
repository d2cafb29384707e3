// The tessaly executable run as a person runs it: in a real X server
// (a private Xvfb), looked at through screenshots of the X root and driven
// with xdotool.  Set TESSALY_E2E_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "module/module_processes.h"
#include "xserver.h"

#ifdef TESSALY_HAVE_SDL

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;     // the program's window up and drawn
constexpr int kEndMs = 10000;       // the program's exit after the input that ends it
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kScreenW = 800, kScreenH = 600;

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

long CountColour(const plat::Surface& s, uint32_t colour) {
    long n = 0;
    for (uint32_t p : s.pixels) n += p == colour;
    return n;
}

plat::Surface Crop(const plat::Surface& s, const plat::Rect& r) {
    plat::Surface out{r.width(), r.height()};
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) out.row(y)[x] = s.at(r.left + x, r.top + y);
    return out;
}

// The screen rectangle of the window with this text in a `windows` dump.
bool RectOfWindow(const std::string& json, const std::string& text, plat::Rect* r) {
    const std::string key = "\"text\":";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        size_t v = json.find('"', at + key.size());
        if (v == std::string::npos || json.compare(v + 1, text.size() + 1, text + "\"") != 0) continue;
        const size_t begin = json.rfind('{', at);
        const size_t end = json.find('}', at);
        const std::string object = json.substr(begin, end - begin);
        const size_t rect = object.find("\"rect\"");
        if (rect == std::string::npos) return false;
        const size_t open = object.find('[', rect);
        if (open == std::string::npos) return false;
        return std::sscanf(object.c_str() + open, "[ %d , %d , %d , %d ]", &r->left, &r->top, &r->right, &r->bottom) == 4;
    }
    return false;
}

class TessalyOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        x_ = std::make_unique<e2e::VirtualX>(/*whiteRoot=*/true);
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        char tmpl[] = "/tmp/tessaly-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "windows");
        fs::create_directories(dir_ / "c");   // drive C: holds no demo module: the saver shows its own line
        leakOptions_ = e2e::LeakOptions(dir_.string());
    }

    void TearDown() override {
        if (program_.pid > 0) program_.Kill();
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
        else if (!dir_.empty()) std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", dir_.c_str());
    }

    std::vector<std::string> Environment(const std::string& display) const {
        return {"TESSALY_DISPLAY=" + display, "TESSALY_WINDIR=" + (dir_ / "windows").string(),
                "TESSALY_ROOT=" + (dir_ / "c").string(), "TESSALY_TRACE=" + (dir_ / display).string() + ".trace",
                "LSAN_OPTIONS=" + leakOptions_};
    }

    // How often the running program has handled a message so far, by the
    // trace of its messages: a dialog's WM_INITDIALOG says it is up.
    int Handled(const std::string& message) const {
        std::istringstream trace(e2e::ReadFile(dir_ / "sdl.trace"));
        int n = 0;
        for (std::string line; std::getline(trace, line);)
            n += line.find(" sent ") != std::string::npos && line.find(" " + message + " ") != std::string::npos;
        return n;
    }
    bool WaitHandled(const std::string& message, int count, int ms = kStartMs) const {
        return e2e::WaitFor([&] { return Handled(message) >= count; }, ms);
    }

    void Start(const std::string& mode) {
        ASSERT_TRUE(e2e::Spawn(program_, {TESSALY_EXE, mode}, Environment("sdl"), (dir_ / "stderr.txt").string()));
    }

    // The exit status once the program ends within ms, or -1.
    int ExitStatus(int ms) { return program_.Wait(ms); }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    // A screenshot that satisfies pred, taken within ms; the last one otherwise.
    // A failed wait keeps its last screenshot beside tessaly's stderr.
    plat::Surface ShotWhen(const std::function<bool(const plat::Surface&)>& pred, int ms = kStartMs) {
        plat::Surface shot;
        const bool seen = e2e::WaitFor([&] {
            shot = x_->Screenshot();
            return shot.width > 0 && pred(shot);
        }, ms);
        if (!seen) e2e::SavePng(shot, (dir_ / ("unexpected-" + std::to_string(++misses_) + ".png")).string());
        return shot;
    }

    void Keep(const plat::Surface& shot, const std::string& name) {
        const char* folder = std::getenv("TESSALY_E2E_SHOTS");
        if (folder && *folder) e2e::SavePng(shot, (fs::path(folder) / name).string());
    }

    std::unique_ptr<e2e::VirtualX> x_;
    fs::path dir_;
    e2e::Child program_;
    int misses_ = 0;
    std::string leakOptions_;
};

// The saver covers the screen: (almost) all black, no white root showing but
// for its line of text, which is white and small.
bool Covered(const plat::Surface& s) {
    const long black = CountColour(s, 0), white = CountColour(s, kWhite);
    const long all = long(s.width) * s.height;
    return black > all * 9 / 10 && white > 20 && e2e::NonBlackBox(s).height() < s.height / 4;
}

// A dialog is up: the saver's black with a good number of pixels of other
// colours (a face colour, a frame).
bool DialogShown(const plat::Surface& s) {
    return CountColour(s, 0) > long(s.width) * s.height / 2 && e2e::OtherColoured(s) > 2000;
}

TEST_F(TessalyOnX, SaverCoversTheScreenBouncesItsLineAndEndsOnAMouseMove) {
    Start("/s");
    const plat::Surface first = ShotWhen(Covered);
    ASSERT_TRUE(Covered(first)) << "the saver did not cover the X screen; stderr: " << Stderr();
    EXPECT_EQ(first.width, kScreenW);
    const plat::Rect firstBox = e2e::NonBlackBox(first);

    const plat::Surface later = ShotWhen([&](const plat::Surface& s) {
        const plat::Rect b = e2e::NonBlackBox(s);
        return Covered(s) && (b.left != firstBox.left || b.top != firstBox.top);
    }, 5000);
    const plat::Rect laterBox = e2e::NonBlackBox(later);
    EXPECT_TRUE(laterBox.left != firstBox.left || laterBox.top != firstBox.top) << "the line of text did not move";
    EXPECT_EQ(laterBox.width(), firstBox.width());   // the same line, elsewhere
    if (std::getenv("TESSALY_E2E_SHOTS")) {             // a picture with the line well inside the screen
        Keep(ShotWhen([](const plat::Surface& s) {
            const plat::Rect b = e2e::NonBlackBox(s);
            return Covered(s) && b.left > 150 && b.right < s.width - 150 && b.top > 150 && b.bottom < s.height - 150;
        }, 10000), "saver.png");
    }

    ASSERT_EQ(e2e::Xdotool({"mousemove_relative", "10", "0"}), 0);
    EXPECT_EQ(ExitStatus(kEndMs), 0) << "stderr: " << Stderr();
}

// The sample module at work: its tiles of many colours fill the screen.
bool TilesShown(const plat::Surface& s) {
    return e2e::OtherColoured(s) > long(s.width) * s.height / 2 && CountColour(s, kWhite) < long(s.width) * s.height / 10;
}

TEST_F(TessalyOnX, SaverStartsTheSampleModuleWhichEndsWithItOnAMouseMove) {
    // Drive C: holds the sample module, as an installation's does.
    fs::copy_file(fs::path(TESSALY_BUILD_DIR) / "ssquil.ssv", dir_ / "c" / "ssquil.ssv");
    Start("/s");
    const plat::Surface tiles = ShotWhen(TilesShown);
    ASSERT_TRUE(TilesShown(tiles)) << "the sample module's tiles do not show; stderr: " << Stderr();
    EXPECT_EQ(tiles.width, kScreenW);
    // The tiles' colours drift: a later picture differs.
    const plat::Surface later = ShotWhen([&](const plat::Surface& s) { return TilesShown(s) && s.pixels != tiles.pixels; },
                                         5000);
    EXPECT_NE(later.pixels, tiles.pixels) << "the tiles did not change";
    Keep(later, "demo.png");

    ASSERT_EQ(e2e::Xdotool({"mousemove_relative", "10", "0"}), 0);
    EXPECT_EQ(ExitStatus(kEndMs), 0) << "stderr: " << Stderr();
}

TEST_F(TessalyOnX, ProtectedSaverEndsOnlyForTheRightPassword) {
    // "abc", scrambled as every saver of the system stores it.
    WriteFile(dir_ / "windows" / "control.ini",
              "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    Start("/s");
    ASSERT_TRUE(Covered(ShotWhen(Covered))) << "stderr: " << Stderr();

    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    ASSERT_TRUE(WaitHandled("WM_INITDIALOG", 1)) << "no password prompt; stderr: " << Stderr();
    const plat::Surface prompt = ShotWhen(DialogShown);
    EXPECT_TRUE(DialogShown(prompt)) << "the password prompt does not show";
    Keep(prompt, "prompt.png");

    // A wrong password: the notice, and the saver goes on once it is closed.
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "xyz"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(WaitHandled("WM_INITDIALOG", 2)) << "no notice after a wrong password";
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);   // the notice's OK
    EXPECT_EQ(ExitStatus(1500), -1) << "a wrong password ended the saver";

    // The next key brings a new prompt; the right password ends the saver.
    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    ASSERT_TRUE(WaitHandled("WM_INITDIALOG", 3)) << "no second prompt";
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(ExitStatus(kEndMs), 0) << "stderr: " << Stderr();
}

TEST_F(TessalyOnX, OptionsDialogInAWindowWritesPasswordProtected) {
    // Where the controls are: the same dialog on the headless screen of the
    // same size, dumped.
    const fs::path script = dir_ / "dump.txt", dump = dir_ / "windows.json";
    WriteFile(script, "windows " + dump.string() + "\n");
    {
        e2e::Child headless;
        auto env = Environment("headless");
        env.push_back("TESSALY_SCRIPT=" + script.string());
        ASSERT_TRUE(e2e::Spawn(headless, {TESSALY_EXE, "/c"}, env, (dir_ / "headless.txt").string()));
        headless.Wait(kEndMs);
    }
    const std::string json = e2e::ReadFile(dump);
    plat::Rect box, ok;
    ASSERT_TRUE(RectOfWindow(json, "&Password Protected", &box)) << json;
    ASSERT_TRUE(RectOfWindow(json, "OK", &ok)) << json;
    fs::remove(dir_ / "windows" / "control.ini");

    Start("/c");
    std::string found, geometry;
    ASSERT_EQ(e2e::Xdotool({"search", "--sync", "--name", "^Tessaly$"}, &found), 0) << "stderr: " << Stderr();
    found = found.substr(0, found.find('\n'));
    ASSERT_EQ(e2e::Xdotool({"getwindowgeometry", found}, &geometry), 0);
    const size_t at = geometry.find("Position: ");
    int wx = 0, wy = 0;
    ASSERT_TRUE(at != std::string::npos && std::sscanf(geometry.c_str() + at, "Position: %d,%d", &wx, &wy) == 2)
        << geometry;
    const plat::Rect window{wx, wy, wx + 640, wy + 480};

    // Drawn: the window's area no longer shows the white root.
    auto drawn = [&](const plat::Surface& s) {
        return s.width >= window.right && s.height >= window.bottom && CountColour(Crop(s, window), kWhite) < 640 * 480 / 2;
    };
    ASSERT_TRUE(WaitHandled("WM_INITDIALOG", 1)) << "no options dialog; stderr: " << Stderr();
    ASSERT_TRUE(drawn(ShotWhen(drawn))) << "the options dialog does not show";

    const int cx = wx + (box.left + box.right) / 2, cy = wy + (box.top + box.bottom) / 2;
    ASSERT_EQ(e2e::Xdotool({"mousemove", std::to_string(cx), std::to_string(cy), "click", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Keep(Crop(x_->Screenshot(), window), "options.png");
    const int ox = wx + (ok.left + ok.right) / 2, oy = wy + (ok.top + ok.bottom) / 2;
    ASSERT_EQ(e2e::Xdotool({"mousemove", std::to_string(ox), std::to_string(oy), "click", "1"}), 0);

    EXPECT_EQ(ExitStatus(kEndMs), 1) << "stderr: " << Stderr();   // configure mode ends with 1
    const std::string ini = e2e::ReadFile(dir_ / "windows" / "control.ini");
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
}

// Misbehaving modules of our own on a real display: one posts WM_QUIT,
// WM_CLOSE or SC_CLOSE, one asks for things without pause, one never reads
// its answers, one never ends the saver, one starts a process that leaves
// its session.  None uncovers or ends the locked saver, the first key still
// brings the prompt, the right password ends it with 0, and no process of
// the module is left, as /proc shows.
class MisbehavingModuleOnX : public TessalyOnX, public ::testing::WithParamInterface<const char*> {};

TEST_P(MisbehavingModuleOnX, TheLockedSaverEndsOnlyForTheRightPasswordAndLeavesNoModule) {
    const fs::path module = dir_ / "c" / "ssquil.ssv";
    fs::copy_file(fs::path(TESSALY_TEST_MODULES) / GetParam() / "ssquil.ssv", module);
    WriteFile(dir_ / "windows" / "control.ini",
              "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    Start("/s");
    auto black = [](const plat::Surface& s) { return CountColour(s, 0) > long(s.width) * s.height * 9 / 10; };
    ASSERT_TRUE(black(ShotWhen(black))) << "stderr: " << Stderr();
    EXPECT_EQ(ExitStatus(1500), -1) << "the module ended the saver";
    EXPECT_TRUE(black(x_->Screenshot())) << "the module uncovered the screen";

    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    ASSERT_TRUE(WaitHandled("WM_INITDIALOG", 1, 5000)) << "no password prompt; stderr: " << Stderr();
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(ExitStatus(kEndMs), 0) << "stderr: " << Stderr();
    EXPECT_TRUE(e2e::WaitFor([&] { return modtest::Running(module.string()).empty(); }, 2000))
        << "a process of the module is left";
    modtest::KillLeftovers(module.string());
}

INSTANTIATE_TEST_SUITE_P(Table, MisbehavingModuleOnX,
                         ::testing::Values("post_quit", "post_close", "post_sys_close", "flood", "deaf", "echo",
                                           "forker"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

#else

TEST(TessalyOnX, NeedsSdl) { GTEST_SKIP() << "this build has no SDL2: tessaly has no real display to test"; }

#endif
