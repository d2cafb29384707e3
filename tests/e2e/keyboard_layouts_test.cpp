// Passwords on the keyboard layouts of the X server (setxkbmap): a password
// set in the change-password dialog on one layout, typed at the saver's
// prompt on another, with the characters each layout makes its own way (@
// and # by AltGr or a key of their own, ä by a key, by a dead key, or by a
// key xdotool maps for it, 1 shifted on French, y and z swapped on German).
// A character the system's code page lacks is refused with the X server's bell.  Judged from outside:
// the scrambled password control.ini holds, and the exit status of the
// protected saver.
#include <ostream>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_client.h"
#include "xserver.h"

#if defined(TESSALY_HAVE_SDL) && defined(TESSALY_HAVE_X11)

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;

// How a password is typed: xdotool words, each run as `xdotool key ...` when
// it starts with "key " and as `xdotool type` otherwise.
struct Typing {
    std::vector<std::string> steps;
};

struct LayoutCase {
    const char* name;
    const char* setOn;       // the layout the password is set on
    Typing set;
    const char* promptOn;    // the layout it is typed on at the prompt
    Typing prompt;
    const char* ansi;        // the characters both make, in code page 1252
    int refused = 0;         // characters the code page lacks, in each of the two fields set
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class KeyboardLayouts : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        if (!e2e::OnPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
        x_ = std::make_unique<e2e::VirtualX>();
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        char tmpl[] = "/tmp/tessaly-layouts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "windows");
        fs::create_directories(dir_ / "c");
    }
    void TearDown() override {
        program_.Kill();
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
        else if (!dir_.empty()) std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", dir_.c_str());
    }

    void Layout(const char* name) { ASSERT_EQ(e2e::Run({"setxkbmap", name}), 0) << "setxkbmap " << name; }

    void Start(const std::string& mode) {
        ++runs_;
        const std::string trace = (dir_ / ("run" + std::to_string(runs_) + ".trace")).string();
        ASSERT_TRUE(e2e::Spawn(program_, {TESSALY_EXE, mode},
                               {"TESSALY_WINDIR=" + (dir_ / "windows").string(), "TESSALY_ROOT=" + (dir_ / "c").string(),
                                "TESSALY_TRACE=" + trace, "LSAN_OPTIONS=" + e2e::LeakOptions(dir_.string())},
                               (dir_ / "stderr.txt").string()));
    }
    // How many dialogs the running program has opened (its trace's WM_INITDIALOGs).
    int Dialogs() const {
        std::istringstream trace(e2e::ReadFile(dir_ / ("run" + std::to_string(runs_) + ".trace")));
        int n = 0;
        for (std::string line; std::getline(trace, line);)
            n += line.find(" sent ") != std::string::npos && line.find(" WM_INITDIALOG ") != std::string::npos;
        return n;
    }
    bool WaitDialogs(int n) const {
        return e2e::WaitFor([&] { return Dialogs() >= n; }, kStartMs);
    }
    static void Type(const Typing& t) {
        for (const std::string& step : t.steps) {
            if (step.rfind("key ", 0) == 0) {
                std::vector<std::string> args{"key", "--delay", "60"};
                std::istringstream keys(step.substr(4));
                for (std::string k; keys >> k;) args.push_back(k);
                ASSERT_EQ(e2e::Xdotool(args), 0) << step;
            } else ASSERT_EQ(e2e::Xdotool({"type", "--delay", "60", step}), 0) << step;
        }
    }
    std::string Ini() const { return e2e::ReadFile(dir_ / "windows" / "control.ini"); }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    std::unique_ptr<e2e::VirtualX> x_;
    fs::path dir_;
    e2e::Child program_;
    int runs_ = 0;
};

TEST_P(KeyboardLayouts, APasswordSetOnOneLayoutUnlocksWhenTypedOnAnother) {
    const LayoutCase& c = GetParam();
    Layout(c.setOn);
    Start("/c");
    ASSERT_TRUE(WaitDialogs(1)) << "no options dialog; stderr: " << Stderr();
    std::string found, geometry;
    ASSERT_EQ(e2e::Xdotool({"search", "--sync", "--name", "^Tessaly$"}, &found), 0);
    ASSERT_EQ(e2e::Xdotool({"getwindowgeometry", found.substr(0, found.find('\n'))}, &geometry), 0);
    int wx = 0, wy = 0;
    const size_t at = geometry.find("Position: ");
    ASSERT_TRUE(at != std::string::npos && std::sscanf(geometry.c_str() + at, "Position: %d,%d", &wx, &wy) == 2);
    // Keys go where the pointer is, as no window manager gives the focus.
    ASSERT_EQ(e2e::Xdotool({"mousemove", std::to_string(wx + 320), std::to_string(wy + 240)}), 0);
    // "&Password Protected" opens "&Set Password...", by their mnemonics.
    ASSERT_EQ(e2e::Xdotool({"key", "--delay", "100", "alt+p", "alt+s"}), 0);
    ASSERT_TRUE(WaitDialogs(2)) << "no change-password dialog";
    e2e::XClient bells(x_->display());
    bells.ListenForBells();
    Type(c.set);
    ASSERT_EQ(e2e::Xdotool({"key", "Tab"}), 0);
    Type(c.set);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);   // the password is written
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);   // the options dialog's OK
    ASSERT_EQ(program_.Wait(kEndMs), 1) << "stderr: " << Stderr();
    EXPECT_EQ(bells.Bells(), 2 * c.refused) << "a refused character rings the bell, and nothing else does";
    const std::string ini = Ini();
    ASSERT_NE(ini.find("Password=" + e2e::Scrambled(c.ansi) + "\r\n"), std::string::npos)
        << "the stored password is not every character typed: " << ini;

    e2e::WriteText((dir_ / "windows" / "control.ini").string(), ini + "[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    Layout(c.promptOn);
    Start("/s");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // covered
    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    ASSERT_TRUE(WaitDialogs(1)) << "no password prompt; stderr: " << Stderr();
    Type(c.prompt);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(program_.Wait(kEndMs), 0) << "the same characters typed on " << c.promptOn
                                         << " did not unlock; stderr: " << Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardLayouts,
    ::testing::Values(
        // German: y and z swapped, @ AltGr+q, # a key of its own, ä a key; US: ä mapped by xdotool.
        LayoutCase{"GermanThenUs", "de", {{"Zy@#+*\xC3\xA4" "1"}}, "us", {{"Zy@#+*\xC3\xA4" "1"}}, "Zy@#+*\xE4" "1"},
        // The same German characters typed key by key, AltGr named.
        LayoutCase{"GermanByKeysThenFrench", "de", {{"key shift+z y ISO_Level3_Shift+q numbersign adiaeresis 1"}}, "fr",
                   {{"Zy@#\xC3\xA4" "1"}}, "Zy@#\xE4" "1"},
        // French: 1 is shifted, @ AltGr+a key of the digits, ä a dead key then a.
        LayoutCase{"FrenchThenGerman", "fr", {{"a1b2@#", "key dead_diaeresis a"}}, "de", {{"a1b2@#\xC3\xA4"}},
                   "a1b2@#\xE4"},
        LayoutCase{"UsThenFrench", "us", {{"yz@#1\xC3\xA4"}}, "fr", {{"yz@#1", "key dead_diaeresis a"}}, "yz@#1\xE4"},
        // A character code page 1252 lacks (Greek omega) is refused, not kept in some other form.
        LayoutCase{"OutsideTheCodePageIsRefused", "us", {{"a\xCE\xA9" "b"}}, "de", {{"ab"}}, "ab", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
