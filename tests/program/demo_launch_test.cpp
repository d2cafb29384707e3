// The demo launch and its fallback: the load error by LoadModule result,
// the module's path, and the bouncing line of white text.
#include <ostream>
#include "program_test.h"

using namespace progtest;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

// What the screen shows of a message drawn by one TextOut in white on black.
struct ShownText {
    bool matches = false;    // the lit pixels are exactly those of the message
    int x = 0, y = 0;        // where its text origin must be
    int width = 0, height = 0;
};

ShownText FindShownText(Session& s, const std::string& message) {
    ShownText shown;
    std::vector<bool> ref;
    s.Call([&] {
        HDC wdc = GetDC(SaverWindow);
        TEXTMETRIC tm;
        GetTextMetrics(wdc, &tm);
        shown.width = LOWORD(GetTextExtent(wdc, message.c_str(), (INT)message.size()));
        shown.height = tm.tmHeight;
        HDC mem = CreateCompatibleDC(wdc);
        HBITMAP bm = CreateCompatibleBitmap(wdc, (INT)shown.width, (INT)shown.height);
        HGDIOBJ old = SelectObject(mem, bm);
        RECT r = {0, 0, (INT)shown.width, (INT)shown.height};
        FillRect(mem, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetTextColor(mem, RGB(255, 255, 255));
        SetBkColor(mem, RGB(0, 0, 0));
        SetBkMode(mem, OPAQUE);
        TextOut(mem, 0, 0, message.c_str(), (INT)message.size());
        ref.resize(size_t(shown.width) * shown.height);
        for (int y = 0; y < shown.height; y++)
            for (int x = 0; x < shown.width; x++)
                ref[size_t(y) * shown.width + x] = (GetPixel(mem, (INT)x, (INT)y) & 0xFFFFFF) != 0;
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(SaverWindow, wdc);
    });
    plat::Rect rb{shown.width, shown.height, 0, 0};
    for (int y = 0; y < shown.height; y++)
        for (int x = 0; x < shown.width; x++)
            if (ref[size_t(y) * shown.width + x]) {
                rb.left = std::min(rb.left, x);
                rb.top = std::min(rb.top, y);
                rb.right = std::max(rb.right, x + 1);
                rb.bottom = std::max(rb.bottom, y + 1);
            }
    const plat::Surface& screen = s.Screen();
    plat::Rect sb = LitBox(screen);
    if (sb.empty() || rb.empty()) return shown;
    // From the right edge, which stays on the screen longest.
    shown.x = sb.right - rb.right;
    shown.y = sb.top - rb.top;
    if (sb.width() != rb.width() || sb.height() != rb.height()) return shown;
    for (int y = 0; y < rb.height(); y++)
        for (int x = 0; x < rb.width(); x++)
            if ((screen.at(sb.left + x, sb.top + y) != 0) != ref[size_t(rb.top + y) * shown.width + rb.left + x])
                return shown;
    shown.matches = true;
    return shown;
}

// Where the text is drawn in each frame: from right-flush at half height,
// one pixel a frame left and down, turning after a frame that reaches an edge.
std::vector<POINT> Trajectory(int W, int H, int tw, int th, int frames) {
    std::vector<POINT> out;
    int x = W - tw, y = H / 2, dx = -1, dy = 1;
    for (int i = 0; i < frames; i++) {
        y += dy;
        x += dx;
        if (x <= 0 || x + tw >= W) dx = -dx;
        if (y <= 0 || y + th >= H) dy = -dy;
        out.push_back(POINT{(INT)x, (INT)y});
    }
    return out;
}

const char* const kMissingDefault = "Can't Find File: \\ssquil.ssv";

struct ResultCase {
    int code;
    const char* message;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << "LoadModule result " << c.code; }

class FallbackMessage : public ::testing::TestWithParam<ResultCase> {};

TEST_P(FallbackMessage, ShowsTheLoadErrorOfTheResult) {
    ArmAtStart(Fault::LoadModule, 1, GetParam().code);
    Session s(SaverImage(), Options("/s"));
    s.Start();
    s.Wait(100);
    ShownText shown = FindShownText(s, GetParam().message);
    EXPECT_TRUE(shown.matches) << GetParam().message;
    s.Key('A');
    ASSERT_TRUE(s.RunUntilExit());
    EXPECT_EQ(s.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FallbackMessage,
    ::testing::Values(ResultCase{0, "Insufficient Memory to Load Screen Saver"},
                      ResultCase{1, "Unable to Load Screen Saver.\nUnkown Error: 1."},
                      ResultCase{2, kMissingDefault}, ResultCase{3, kMissingDefault},
                      ResultCase{10, "Incorrect Windows Version for Screen Saver"},
                      ResultCase{11, "Unable to Load Screen Saver.\nUnkown Error: 11."},
                      ResultCase{18, "Screen Saver requires protected mode"},
                      ResultCase{31, "Unable to Load Screen Saver.\nUnkown Error: 31."}),
    [](const auto& info) { return "Result" + std::to_string(info.param.code); });

// The error mode of the launch is the launch's only: the one before it is back.
TEST(DemoLaunch, AStartedModuleLeavesTheScreenBlack) {
    ArmAtStart(Fault::LoadModule, 1, 32);
    auto arm = BeforeEntry();
    BeforeEntry() = [arm](HINSTANCE instance) {
        arm(instance);
        SetErrorMode(SEM_NOGPFAULTERRORBOX);
    };
    Session s(SaverImage(), Options("/s"));
    s.Start();
    s.Wait(200);
    EXPECT_TRUE(LitBox(s.Screen()).empty());
    EXPECT_TRUE(Visible(s, SaverWindow));
    EXPECT_FALSE(s.Exited());
    UINT mode = 0;
    s.Call([&] { mode = SetErrorMode(0); });
    EXPECT_EQ(mode, (UINT)SEM_NOGPFAULTERRORBOX);
}

// A module that is gone by the time the saver is closed (it exited or
// crashed without ending us) must not leave the saver hidden for ever.
TEST(DemoLaunch, ClosingEndsTheSaverWhenTheModuleNoLongerRuns) {
    ArmAtStart(Fault::LoadModule, 1, 32);    // an instance that doesn't run
    Session s(SaverImage(), Options("/s"));
    s.Start();
    s.Key('A');
    ASSERT_TRUE(s.RunUntilExit(1000));
    EXPECT_EQ(s.ExitCode(), 0);
}

struct PathCase {
    const char* name;
    std::string demoPath;
    int screenWidth;
};

class DemoPath : public ::testing::TestWithParam<PathCase> {};

// The separator is always added, whatever the folder ends with.
TEST_P(DemoPath, TheMissingModuleIsNamedByItsWholePath) {
    Session s(SaverImage(), Options("/s", GetParam().screenWidth, 480));
    WriteIni(s, "[Screen Saver.Tessaly]\nDemoPath=" + GetParam().demoPath + "\n");
    s.Start();
    s.Wait(50);
    std::string folder = GetParam().demoPath.substr(0, 78);
    ShownText shown = FindShownText(s, "Can't Find File: " + folder + "\\ssquil.ssv");
    EXPECT_TRUE(shown.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoPath,
    ::testing::Values(PathCase{"Empty", "", 640}, PathCase{"EndsInSeparator", "C:\\savers\\", 640},
                      PathCase{"FullLength", "C:\\" + std::string(75, 'd'), 2000},
                      PathCase{"CutToItsFirst78", "C:\\" + std::string(90, 'e'), 2000}),
    [](const auto& info) { return std::string(info.param.name); });

struct BounceCase {
    const char* name;
    int width, height;
    int frames;
};

class Bounce : public ::testing::TestWithParam<BounceCase> {};

// Every observed frame lies on the text's path, in order, at least 16 ms
// after the one before.
TEST_P(Bounce, TheTextFollowsItsPath) {
    const BounceCase& c = GetParam();
    ArmAtStart(Fault::LoadModule, 1, 18);
    const std::string message = "Screen Saver requires protected mode";
    Session s(SaverImage(), Options("/s", c.width, c.height));
    s.Start();
    ShownText first = FindShownText(s, message);
    std::vector<POINT> path = Trajectory(c.width, c.height, first.width, first.height, c.frames * 4 + 50);
    size_t at = 0;           // index in the path of the frame seen last
    bool seen = false;
    DWORD lastTick = LastFrameTick;
    for (int frame = 0; frame < c.frames; frame++) {
        ShownText shown = FindShownText(s, message);
        if (c.width >= first.width) {
            ASSERT_TRUE(shown.matches) << "frame " << frame;
        }
        size_t previous = at;
        while (at < path.size() && !(path[at].x == shown.x && path[at].y == shown.y)) at++;
        ASSERT_LT(at, path.size()) << "off the path at (" << shown.x << ", " << shown.y << ")";
        if (!seen) {
            // Until a bounce x + y stays where the start put it: right-flush,
            // at half height.
            EXPECT_LT(at, 8u);
            if (c.width >= first.width) {
                EXPECT_EQ(shown.x + shown.y, c.width - first.width + c.height / 2);
            }
        } else if (at > previous) {
            EXPECT_GE(LastFrameTick - lastTick, 16u * (at - previous));
        }
        seen = true;
        lastTick = LastFrameTick;
        s.Wait(16);
    }
    // The frames seen took the text to an edge and back.
    int turnsX = 0, turnsY = 0;
    for (size_t i = 2; i < at; i++) {
        turnsX += (path[i].x - path[i - 1].x) != (path[i - 1].x - path[i - 2].x);
        turnsY += (path[i].y - path[i - 1].y) != (path[i - 1].y - path[i - 2].y);
    }
    if (c.frames >= 200) {
        EXPECT_GT(turnsY, 0);
    }
    if (c.width < first.width) {
        EXPECT_GT(turnsX, 4);    // x alternates between two neighbours
    } else if (c.frames >= 200) {
        EXPECT_GT(turnsX, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Bounce,
                         ::testing::Values(BounceCase{"FullScreen", 640, 480, 40},
                                           BounceCase{"LowScreen", 400, 40, 200},
                                           BounceCase{"NarrowerThanTheText", 120, 40, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaverWindow, PaintsBlackOnceAndNeverErasesAgain) {
    ArmAtStart(Fault::LoadModule, 1, 32);
    Session s(SaverImage(), Options("/s"));
    s.Start();
    EXPECT_EQ(EraseOnceFlag, 0);
    LRESULT erased = -1;
    COLORREF after = 0;
    s.Call([&] {
        HDC dc = GetDC(SaverWindow);
        SetPixel(dc, 10, 10, RGB(255, 255, 255));
        erased = SendMessage(SaverWindow, WM_ERASEBKGND, (WPARAM)dc, 0);
        after = GetPixel(dc, 10, 10);
        ReleaseDC(SaverWindow, dc);
    });
    EXPECT_EQ(erased, 0);
    EXPECT_EQ(after & 0xFFFFFF, RGB(255, 255, 255));
}

}  // namespace
