// The tessaly executable on a Wayland desktop with no X display: a headless
// sway of its own, looked at with grim and typed at with wtype.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wayland_session.h"
#include "xserver.h"

#ifdef TESSALY_HAVE_SDL

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;
constexpr uid_t kNobody = 65534;   // sway refuses to run as root
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kScreenW = 800, kScreenH = 600;

long CountColour(const plat::Surface& s, uint32_t colour) {
    long n = 0;
    for (uint32_t p : s.pixels) n += p == colour;
    return n;
}

// Black all over but for the saver's white line of text.
bool Covered(const plat::Surface& s) {
    const long all = long(s.width) * s.height;
    return all > 0 && CountColour(s, 0) > all * 9 / 10 && CountColour(s, kWhite) > 20 &&
           e2e::NonBlackBox(s).height() < s.height / 4;
}

class OnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        for (const char* tool : {"sway", "grim", "wtype", "swaymsg"})
            if (!e2e::OnPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian packages sway, grim, wtype)";
        char tmpl[] = "/tmp/tessaly-wayland-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        runtime_ = dir_ / "runtime";
        fs::create_directories(runtime_);
        fs::create_directories(dir_ / "windows");
        fs::create_directories(dir_ / "c");
        leakOptions_ = e2e::LeakOptions(dir_.string());
        StartSway();
    }

    void StartSway() {
        // A white desktop, so that what covers it shows.
        std::ofstream(runtime_ / "config") << "output HEADLESS-1 resolution " << kScreenW << "x" << kScreenH
                                            << " bg #ffffff solid_color\nxwayland disable\ndefault_border none\n";
        std::vector<std::string> argv{"sway", "-c", (runtime_ / "config").string()};
        if (getuid() == 0) {
            // The runtime folder must be the compositor's own; we, as root, may still use it.
            if (chown(runtime_.c_str(), kNobody, kNobody) != 0 || chown((runtime_ / "config").c_str(), kNobody, kNobody) != 0)
                GTEST_SKIP() << "can't hand the runtime folder to an unprivileged user for sway";
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
            chmod(dir_.c_str(), 0711);   // it may pass through our folder to its own
        }
        chmod(runtime_.c_str(), 0700);
        unsetenv("DISPLAY");   // Wayland only, as on a desktop with no X server
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ASSERT_TRUE(e2e::Spawn(sway_, argv,
                               {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                "HOME=" + runtime_.string(), "XDG_RUNTIME_DIR=" + runtime_.string()},
                               (dir_ / "sway.txt").string()));
        bool ended = false;
        e2e::WaitFor([&] {
            if (sway_.Wait(0) != -1) return ended = true;
            for (const auto& e : fs::directory_iterator(runtime_)) {
                const std::string name = e.path().filename();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = name;
                if (name.rfind("sway-ipc.", 0) == 0) ipc_ = e.path();
            }
            if (socket_.empty() || ipc_.empty()) return false;
            setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
            return Screenshot().width > 0;
        }, kStartMs);
        if (ended || socket_.empty() || ipc_.empty()) {
            const std::string log = e2e::ReadFile(dir_ / "sway.txt");
            GTEST_SKIP() << "the headless compositor did not start: " << log.substr(log.size() > 600 ? log.size() - 600 : 0);
        }
        setenv("SWAYSOCK", ipc_.c_str(), 1);
    }

    void TearDown() override {
        program_.Kill();
        sway_.Kill();
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SWAYSOCK");
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
        else if (!dir_.empty()) std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", dir_.c_str());
    }

    plat::Surface Screenshot() const {
        std::string ppm;
        if (e2e::Run({"grim", "-t", "ppm", "-"}, &ppm) != 0) return {};
        return e2e::ParsePpm(ppm);
    }

    plat::Surface ShotWhen(const std::function<bool(const plat::Surface&)>& pred, int ms = kStartMs) {
        plat::Surface shot;
        if (!e2e::WaitFor([&] { shot = Screenshot(); return shot.width > 0 && pred(shot); }, ms))
            e2e::SavePng(shot, (dir_ / "unexpected.png").string());
        return shot;
    }

    void Start(const std::string& mode) {
        // SDL's Wayland driver leaves blocks in the libraries it loads and
        // unloads again before the end, where the leak checker can neither
        // name nor suppress them: in a sanitizer build the program's leaks
        // are checked in the X tests, not here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string noLeakCheck = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
        ASSERT_TRUE(e2e::Spawn(program_, {TESSALY_EXE, mode},
                               {"TESSALY_WINDIR=" + (dir_ / "windows").string(), "TESSALY_ROOT=" + (dir_ / "c").string(),
                                "TESSALY_TRACE=" + (dir_ / "trace.txt").string(), "LSAN_OPTIONS=" + leakOptions_,
                                noLeakCheck},
                               (dir_ / "stderr.txt").string()));
    }

    // The compositor's view of the program's window: its app id, whether it is
    // full screen, and where.
    std::string Tree() const {
        std::string out;
        e2e::Run({"swaymsg", "-t", "get_tree", "-r"}, &out);
        return out;
    }

    // Types at the focused window.  The pause lets the program bind the
    // keyboard that wtype's virtual one brings to the seat.
    static int Type(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"wtype", "-s", "400"};
        argv.insert(argv.end(), args.begin(), args.end());
        return e2e::Run(argv);
    }

    int Handled(const std::string& message) const {
        std::istringstream trace(e2e::ReadFile(dir_ / "trace.txt"));
        int n = 0;
        for (std::string line; std::getline(trace, line);)
            n += line.find(" sent ") != std::string::npos && line.find(" " + message + " ") != std::string::npos;
        return n;
    }

    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    fs::path dir_, runtime_, ipc_;
    std::string socket_, leakOptions_;
    e2e::Child sway_, program_;
};

TEST_F(OnWayland, SaverCoversTheOutputAndEndsOnAKey) {
    Start("/s");
    const plat::Surface shot = ShotWhen(Covered);
    ASSERT_TRUE(Covered(shot)) << "the saver does not cover the output; stderr: " << Stderr();
    EXPECT_EQ(shot.width, kScreenW);
    // On the layer shell's overlay, not a window of the compositor's tree
    // that a binding could move to another workspace.
    const std::string tree = Tree();
    EXPECT_EQ(tree.find("\"app_id\": \"tessaly\""), std::string::npos) << tree;
    ASSERT_EQ(e2e::Run({"swaymsg", "workspace 3"}), 0);
    EXPECT_TRUE(Covered(Screenshot())) << "a workspace switch uncovered the output";
    if (const char* folder = std::getenv("TESSALY_E2E_SHOTS"); folder && *folder)
        e2e::SavePng(shot, (fs::path(folder) / "wayland.png").string());

    ASSERT_EQ(Type({"-k", "space"}), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "a key did not end the saver; stderr: " << Stderr();
}

TEST_F(OnWayland, ProtectedSaverEndsForTheRightPassword) {
    // "abc", scrambled as every saver of the system stores it.
    std::ofstream(dir_ / "windows" / "control.ini")
        << "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n";
    Start("/s");
    ASSERT_TRUE(Covered(ShotWhen(Covered))) << "stderr: " << Stderr();
    ASSERT_EQ(Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(e2e::WaitFor([&] { return Handled("WM_INITDIALOG") >= 1; }, kStartMs)) << "no password prompt";
    ASSERT_EQ(Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << Stderr();
}

}  // namespace

#else

TEST(OnWayland, NeedsSdl) { GTEST_SKIP() << "this build has no SDL2: tessaly has no real display to test"; }

#endif
