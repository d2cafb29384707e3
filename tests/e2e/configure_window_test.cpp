// The options dialog's window on a desktop with a window manager, as the
// window manager and the taskbar see it (xprop, xwininfo): one size only,
// the program's icon and class name, and scaled by whole pixels on a
// screen of many dots per inch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "xserver.h"

#ifdef TESSALY_HAVE_SDL

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;
constexpr int kDpi = 192;   // twice the old desktop's 96

class ConfigureWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        x_ = std::make_unique<e2e::VirtualX>(false, Screen(), Dpi());
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        if (!e2e::Spawn(manager_, {"openbox"}, {}, "/dev/null")) GTEST_SKIP() << "openbox is not installed";
        char tmpl[] = "/tmp/tessaly-configure-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        leakOptions_ = e2e::LeakOptions(dir_.string());
        // The window manager is up once it has claimed the root.
        ASSERT_TRUE(e2e::WaitFor([] {
            std::string out;
            return e2e::Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
                   out.find("window id") != std::string::npos;
        }, kStartMs)) << "openbox did not start";
    }

    // The virtual X server's screen, and the dots per inch it claims (0: its default).
    virtual std::string Screen() const { return "1920x1200x24"; }
    virtual int Dpi() const { return kDpi; }

    void TearDown() override {
        program_.Kill();
        manager_.Kill();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The id of the program's window, once the window manager manages it.
    std::string StartAndFind(const std::string& scale) {
        std::vector<std::string> env{"TESSALY_WINDIR=" + dir_.string(), "LSAN_OPTIONS=" + leakOptions_};
        if (!scale.empty()) env.push_back("TESSALY_SCALE=" + scale);
        EXPECT_TRUE(e2e::Spawn(program_, {TESSALY_EXE, "/c"}, env, (dir_ / "stderr.txt").string()));
        std::string id;
        e2e::WaitFor([&] {
            std::string props;
            return e2e::Xdotool({"search", "--name", "^Tessaly$"}, &id) == 0 && !id.empty() &&
                   e2e::Run({"xprop", "-id", id.substr(0, id.find('\n')), "WM_STATE"}, &props) == 0 &&
                   props.find("Normal") != std::string::npos;
        }, kStartMs);
        return id.substr(0, id.find('\n'));
    }

    std::string Props(const std::string& id) {
        std::string out;
        e2e::Run({"xprop", "-id", id, "WM_CLASS", "WM_NORMAL_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ICON"}, &out);
        return out.substr(0, 4000);   // the icon's picture follows; its size line comes first
    }

    std::unique_ptr<e2e::VirtualX> x_;
    e2e::Child manager_, program_;
    fs::path dir_;
    std::string leakOptions_;
};

TEST_F(ConfigureWindow, IsOneSizeWithTheProgramsIconAndClass) {
    const std::string id = StartAndFind("1");
    ASSERT_FALSE(id.empty()) << "no managed Tessaly window";
    const std::string props = Props(id);
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"tessaly\", \"tessaly\""), std::string::npos) << props;
    EXPECT_NE(props.find("minimum size: 640 by 480"), std::string::npos) << props;
    EXPECT_NE(props.find("maximum size: 640 by 480"), std::string::npos) << props;
    // The window manager offers neither resizing nor maximising.
    EXPECT_EQ(props.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << props;
    EXPECT_EQ(props.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << props;
    EXPECT_NE(props.find("Icon (64 x 64)"), std::string::npos) << props;
}

// One screen pixel takes a square of host pixels: from the desktop's dots
// per inch unless TESSALY_SCALE says, never more than fits the desktop.
TEST_F(ConfigureWindow, IsScaledByWholePixels) {
    const struct {
        const char* scale;
        int width, height;
    } cases[] = {{"", 1280, 960}, {"auto", 1280, 960}, {"1", 640, 480}, {"2", 1280, 960}, {"8", 1280, 960}};
    for (const auto& c : cases) {
        const std::string id = StartAndFind(c.scale);
        ASSERT_FALSE(id.empty()) << "TESSALY_SCALE=" << c.scale << ": no managed Tessaly window";
        std::string info;
        e2e::Run({"xwininfo", "-id", id}, &info);
        int w = 0, h = 0;
        const size_t at = info.find("Width:");
        ASSERT_NE(at, std::string::npos) << info;
        std::sscanf(info.c_str() + at, "Width: %d Height: %d", &w, &h);
        std::sscanf(info.c_str() + info.find("Height:"), "Height: %d", &h);
        EXPECT_EQ(w, c.width) << "TESSALY_SCALE=" << c.scale;
        EXPECT_EQ(h, c.height) << "TESSALY_SCALE=" << c.scale;
        program_.Kill();
        // A scale asked for that the desktop can't take is said, once.
        const std::string said = e2e::ReadFile((dir_ / "stderr.txt").string());
        const std::string cut = "tessaly: TESSALY_SCALE=8 is more than a 1920x1200 display takes";
        if (std::string(c.scale) == "8") {
            EXPECT_NE(said.find(cut), std::string::npos) << said;
            EXPECT_EQ(said.find(cut), said.rfind(cut)) << "said once: " << said;
        } else {
            EXPECT_EQ(said.find("TESSALY_SCALE"), std::string::npos) << "TESSALY_SCALE=" << c.scale << ": " << said;
        }
    }
    for (const char* bad : {"0", "1.5", "9", "big"}) {
        const std::vector<std::string> env{"TESSALY_WINDIR=" + dir_.string(), std::string("TESSALY_SCALE=") + bad};
        ASSERT_TRUE(e2e::Spawn(program_, {TESSALY_EXE, "/c"}, env, (dir_ / "stderr.txt").string()));
        EXPECT_EQ(program_.Wait(kStartMs), 2) << "TESSALY_SCALE=" << bad;
    }
}

// A 4K monitor on a desktop that sets no Xft.dpi, whose X server claims
// its own default dots per inch: the display's rows choose the scale, and
// the options window is 1280 x 960.
class ConfigureWindowOn4K : public ConfigureWindow {
protected:
    std::string Screen() const override { return "3840x2160x24"; }
    int Dpi() const override { return 0; }
};

TEST_F(ConfigureWindowOn4K, WithoutXftDpiIsScaledByTwo) {
    const std::string id = StartAndFind("");
    ASSERT_FALSE(id.empty()) << "no managed Tessaly window";
    std::string info;
    e2e::Run({"xwininfo", "-id", id}, &info);
    int w = 0, h = 0;
    std::sscanf(info.c_str() + info.find("Width:"), "Width: %d", &w);
    std::sscanf(info.c_str() + info.find("Height:"), "Height: %d", &h);
    EXPECT_EQ(w, 1280) << info;
    EXPECT_EQ(h, 960) << info;
}

}  // namespace

#else

TEST(ConfigureWindow, NeedsSdl) { GTEST_SKIP() << "this build has no SDL2: tessaly has no real window to test"; }

#endif
