// The protected saver on a scaled Wayland output (2, and 1.5 where the
// compositor tells fractional scales): its password prompt is as sharp as
// on an unscaled one, every pixel of the screen a whole block of the
// output's pixels, and of the scale's times the size.  Judged from outside
// with grim: a compositor's own stretch of a smaller picture blends the
// prompt's few colours into hundreds of shades; a picture copied pixel for
// pixel onto the output's pixels keeps them.
//
// The first output's mode is 640x480 times its pixels per screen pixel,
// so that its part of the screen is 640x480 in every case; a small second
// output, unscaled, lies left of it, so that the prompt, in the middle of
// the screen, is on the first whole, and the first may grow to the right
// (a smaller scale) without covering the second.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "wayland_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sway;

constexpr int kStartMs = 15000;
constexpr int kSettleMs = 5000;   // a scale change taken and drawn
constexpr int kEndMs = 10000;
constexpr uint32_t kTitleBlue = 0x000080;   // the prompt's caption and frame
constexpr const char* kScaled = "HEADLESS-1";

std::set<uint32_t> Colours(const plat::Surface& s) { return {s.pixels.begin(), s.pixels.end()}; }

// Where the prompt is: the box of its caption's and frame's blue.
plat::Rect PromptBox(const plat::Surface& s) {
    plat::Rect box;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[size_t(y) * size_t(s.width) + size_t(x)] == kTitleBlue) box = box.unite({x, y, x + 1, y + 1});
    return box;
}

// The colours of one picture that are not among another's.
std::string Foreign(const plat::Surface& s, const std::set<uint32_t>& allowed) {
    long pixels = 0;
    std::set<uint32_t> foreign;
    plat::Rect where;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
            if (allowed.count(p)) continue;
            ++pixels;
            foreign.insert(p);
            where = where.unite({x, y, x + 1, y + 1});
        }
    if (foreign.empty()) return "";
    std::ostringstream said;
    said << foreign.size() << " colours (" << pixels << " pixels, within " << where.left << "," << where.top << "-"
         << where.right << "," << where.bottom << ") not in the unscaled prompt, e.g.";
    int n = 0;
    for (uint32_t c : foreign)
        if (n++ < 5) said << " #" << std::hex << c << std::dec;
    return said.str();
}

// Where, within an area, a scaled picture differs from the unscaled one
// shown pixel for pixel, each of its pixels taking the unscaled pixel under
// its centre (the box of every pixel that differs; empty where none does).
plat::Rect Unlike(const plat::Surface& scaled, const plat::Surface& plain, const plat::Rect& area) {
    plat::Rect box;
    for (int y = area.top; y < area.bottom; ++y) {
        const int py = int((int64_t(2 * y + 1) * plain.height) / (2 * int64_t(scaled.height)));
        for (int x = area.left; x < area.right; ++x) {
            const int px = int((int64_t(2 * x + 1) * plain.width) / (2 * int64_t(scaled.width)));
            if (scaled.pixels[size_t(y) * size_t(scaled.width) + size_t(x)] !=
                plain.pixels[size_t(py) * size_t(plain.width) + size_t(px)])
                box = box.unite({x, y, x + 1, y + 1});
        }
    }
    return box;
}

std::string Size(const plat::Rect& r) { return std::to_string(r.width()) + "x" + std::to_string(r.height()); }

// One compositor with its first output at a scale, and a protected saver on it.
class ScaledDesktop {
public:
    ScaledDesktop(Sway which, const std::string& scale, int modeW, int modeH) {
        session_ = std::make_unique<e2e::WaylandSession>(
            which, "output HEADLESS-1 resolution " + std::to_string(modeW) + "x" + std::to_string(modeH) +
                       " position 0 0 scale " + scale + "\noutput HEADLESS-2 resolution 160x120 position -160 0");
        if (!session_->ok()) return;
        dir_ = session_->ProgramFolders("saver");
        e2e::WriteText(dir_ / "windows" / "control.ini", e2e::ProtectedIni("abc"));
        session_->GiveToUser(dir_);
    }

    e2e::WaylandSession& session() { return *session_; }

    // TESSALY_SCALE as given (0: auto).
    bool Start(int given) {
        std::vector<std::string> argv = session_->AsUser();
        argv.insert(argv.end(), {TESSALY_EXE, "/s"});
        const char* asan = std::getenv("ASAN_OPTIONS");
        return e2e::Spawn(saver_, argv,
                          {"WAYLAND_DISPLAY=" + session_->socket(), "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                           "HOME=" + (dir_ / "home").string(), "TESSALY_WINDIR=" + (dir_ / "windows").string(),
                           "TESSALY_ROOT=" + (dir_ / "c").string(),
                           "TESSALY_SCALE=" + (given ? std::to_string(given) : std::string("auto")),
                           std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                          (dir_ / "stderr.txt").string());
    }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }
    int Wait(int ms) { return saver_.Wait(ms); }

    // The scaled output's picture once the prompt on it holds still (two
    // shots in a row alike); empty when it never does.
    plat::Surface SteadyPrompt() {
        plat::Surface last;
        plat::Surface steady;
        e2e::WaitFor([&] {
            plat::Surface now = session_->Shot(kScaled);
            const bool same = !PromptBox(now).empty() && now.width == last.width && now.pixels == last.pixels;
            last = std::move(now);
            if (same) steady = last;
            return same;
        }, kSettleMs);
        return steady;
    }

private:
    std::unique_ptr<e2e::WaylandSession> session_;
    fs::path dir_;
    e2e::Child saver_;
};

struct ScaleCase {
    Sway sway;
    const char* name;
    const char* scale;    // the first output's, as the saver starts
    int given;            // TESSALY_SCALE (0: auto, one screen pixel to a logical pixel)
    double factor;        // the output's pixels per screen pixel: its scale times the given one
    const char* later;    // a scale the output is given while covered, or none
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class SaverOnAScaledOutput : public ::testing::TestWithParam<ScaleCase> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        unsetenv("DISPLAY");
    }

    // The saver started on a desktop, covering it, and its prompt brought
    // up by a key: the scaled output's picture of it.
    plat::Surface Prompt(ScaledDesktop& desktop, int given) {
        e2e::WaylandSession& session = desktop.session();
        if (!desktop.Start(given)) return {};
        if (!e2e::WaitFor([&] { return session.Covered(); }, kStartMs)) {
            ADD_FAILURE() << "not every output is covered: " << session.Describe("start")
                          << "; stderr: " << desktop.Stderr();
            return {};
        }
        if (session.Type({"-k", "Shift_L"}) != 0) return {};
        plat::Surface shot = desktop.SteadyPrompt();
        if (shot.width == 0) ADD_FAILURE() << "no password prompt: " << session.Describe("prompt");
        return shot;
    }

    void Unlock(ScaledDesktop& desktop) {
        ASSERT_EQ(desktop.session().Type({"abc", "-k", "Return"}), 0);
        EXPECT_EQ(desktop.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << desktop.Stderr();
    }
};

TEST_P(SaverOnAScaledOutput, ShowsThePromptSharpAtTheScalesSize) {
    const ScaleCase& c = GetParam();
    // The prompt as it is at scale 1, on a compositor of its own.
    plat::Surface plain;
    plat::Rect plainBox;
    {
        ScaledDesktop desktop(c.sway, "1", 640, 480);
        if (!desktop.session().ok()) GTEST_SKIP() << c.name << ": " << desktop.session().why();
        plain = Prompt(desktop, 0);
        ASSERT_GT(plain.width, 0);
        plainBox = PromptBox(plain);
        ASSERT_NO_FATAL_FAILURE(Unlock(desktop));
    }
    const std::set<uint32_t> palette = Colours(plain);
    ASSERT_LE(palette.size(), 16u) << "the unscaled prompt is not of a few colours";

    ScaledDesktop desktop(c.sway, c.scale, int(640 * c.factor), int(480 * c.factor));
    e2e::WaylandSession& session = desktop.session();
    ASSERT_TRUE(session.ok()) << session.why();
    const plat::Surface scaled = Prompt(desktop, c.given);
    ASSERT_GT(scaled.width, 0);
    const plat::Rect box = PromptBox(scaled);
    EXPECT_EQ(Foreign(scaled, palette), "") << "blurred at scale " << c.scale << ": " << session.Describe("scaled");
    EXPECT_NEAR(box.width(), plainBox.width() * c.factor, 1.0)
        << Size(box) << " at scale " << c.scale << ", " << Size(plainBox) << " at 1: " << session.Describe("size");
    EXPECT_NEAR(box.height(), plainBox.height() * c.factor, 1.0)
        << Size(box) << " at scale " << c.scale << ", " << Size(plainBox) << " at 1: " << session.Describe("size");
    EXPECT_TRUE(session.Covered()) << session.Describe("covered");
    // On the same screen (no scale of its own given) every pixel of the
    // prompt is the unscaled prompt's, each at the places it covers: what
    // was filled and what was copied alike.  Only the edit box's caret,
    // blinking, may differ (and the error line, which moves, is left out).
    if (c.given == 0) {
        const plat::Rect unlike = Unlike(scaled, plain, box);
        EXPECT_TRUE(unlike.width() <= 3 * c.factor && unlike.height() <= 24 * c.factor)
            << "at scale " << c.scale << " the picture differs from the unscaled one within " << unlike.left << ","
            << unlike.top << "-" << unlike.right << "," << unlike.bottom << ": " << session.Describe("exact");
    }

    // A new scale while covered: the output's pixels are the same, and the
    // prompt on them the same, once the saver has drawn for the new scale.
    if (c.later) {
        ASSERT_EQ(session.Msg(std::string("output ") + kScaled + " scale " + c.later), 0);
        plat::Surface after;
        const bool sharp = e2e::WaitFor([&] {
            after = session.Shot(kScaled);
            return Foreign(after, palette).empty() && std::abs(PromptBox(after).width() - box.width()) <= 1;
        }, kSettleMs);
        EXPECT_TRUE(sharp) << "after 'scale " << c.later << "': " << Foreign(after, palette) << "; prompt "
                           << Size(PromptBox(after)) << ", was " << Size(box) << ": " << session.Describe("later");
        EXPECT_NEAR(PromptBox(after).height(), box.height(), 1.0) << session.Describe("later");
        EXPECT_TRUE(session.Covered()) << session.Describe("later-covered");
    }
    ASSERT_NO_FATAL_FAILURE(Unlock(desktop));
}

const ScaleCase kCases[] = {
    {Sway::Trixie, "TrixieSwayAt1_5", "1.5", 0, 1.5, "2"},
    {Sway::Trixie, "TrixieSwayAt2", "2", 0, 2.0, "1.25"},
    {Sway::Trixie, "TrixieSwayAt1_5WithTessalyScale2", "1.5", 2, 3.0, nullptr},
    {Sway::Host, "HostSwayAt2", "2", 0, 2.0, "1"},
};
INSTANTIATE_TEST_SUITE_P(Scales, SaverOnAScaledOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

}  // namespace
