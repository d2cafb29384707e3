// The SDL backend on its own, in a private X server: what it shows, and
// the input it hands back for what xdotool does to the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/src/internal/backend.h"
#include "xserver.h"
#include "platform/src/backend/backends.h"

#ifdef TESSALY_HAVE_SDL

namespace {

using plat::InputEvent;
using Kind = plat::InputEvent::Kind;

constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override { StartX(true); }

    // shm: the X server has MIT-SHM, as a local desktop's has; without it
    // the backend's pixels go through SDL's window surface.
    void StartX(bool shm) {
        const std::vector<std::string> extra = shm ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"-extension", "MIT-SHM"};
        x_ = std::make_unique<e2e::VirtualX>(false, "", 0, extra);
        if (!x_->ok()) GTEST_SKIP() << "no X server for the SDL backend: " << x_->why();
    }

    // cover: as in saver mode, the desktop's size unless sizeGiven, and the
    // host window covering the desktop as it does for the saver's window.
    // screen: the surface the backend is told is the system's screen, as the
    // session tells it.
    std::unique_ptr<plat::Backend> Open(int w, int h, bool cover, bool sizeGiven, plat::Surface* screen = nullptr) {
        plat::BackendOptions o;
        o.width = w;
        o.height = h;
        o.desktopSized = cover;
        o.sizeGiven = sizeGiven;
        std::string error;
        auto b = plat::backend::MakeSdlBackend(o, error);
        EXPECT_TRUE(b) << error;
        if (b && screen) b->UseScreen(screen);
        if (b && cover) b->Cover(true);
        return b;
    }

    // Polls until pred holds for the events so far (at most timeoutMs).
    std::vector<InputEvent> Collect(plat::Backend& b, const std::function<bool(const std::vector<InputEvent>&)>& pred,
                                    int timeoutMs = 3000) {
        std::vector<InputEvent> events;
        e2e::WaitFor([&] {
            b.PollInput(events, 20);
            return pred(events);
        }, timeoutMs);
        return events;
    }

    // Lets the host deliver what is pending (window mapping, exposure).
    void Drain(plat::Backend& b, int ms = 300) {
        std::vector<InputEvent> ignored;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) b.PollInput(ignored, 20);
    }

    // A screenshot once the picture at (x, y) has the expected colour.
    plat::Surface ShotWhen(plat::Backend& b, int x, int y, uint32_t colour) {
        plat::Surface shot;
        e2e::WaitFor([&] {
            Drain(b, 20);
            shot = x_->Screenshot();
            return shot.width > x && shot.height > y && shot.at(x, y) == colour;
        }, 3000);
        return shot;
    }

    // Whether the root shows the screen's pixels exactly, once the host has
    // had its time.
    bool ShowsScreen(plat::Backend& b, const plat::Surface& s) {
        auto same = [&](const plat::Surface& shot) {
            if (shot.width != s.width || shot.height != s.height) return false;
            for (int y = 0; y < s.height; ++y)
                if (!std::equal(s.row(y), s.row(y) + s.width, shot.row(y))) return false;
            return true;
        };
        plat::Surface shot;
        e2e::WaitFor([&] {
            Drain(b, 20);
            shot = x_->Screenshot();
            return same(shot);
        }, 3000);
        return same(shot);
    }

    std::unique_ptr<e2e::VirtualX> x_;
};

// The pixels' two ways to the X server: where it has MIT-SHM, shared memory
// of the backend's own, with the screen keeping its storage; where it has
// not, SDL's window surface, which becomes the screen's storage when it is
// laid out as the screen is.
class SdlPixelsTest : public SdlBackendTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { StartX(GetParam()); }
    // The window's surface is lent to the screen of its size.
    bool Lends() const { return !GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Servers, SdlPixelsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithShm" : "WithoutShm"; });

void Fill(plat::Surface& s, const plat::Rect& r, uint32_t colour) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) s.row(y)[x] = colour;
}

bool HasMoveTo(const std::vector<InputEvent>& ev, int x, int y) {
    for (const auto& e : ev)
        if (e.kind == Kind::MouseMove && e.x == x && e.y == y) return true;
    return false;
}

TEST_P(SdlPixelsTest, ConfigureWindowShowsTheScreenAndSendsOnlyWhatChanged) {
    auto b = Open(320, 200, false, false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), 320);
    EXPECT_EQ(b->Height(), 200);
    plat::Surface s(320, 200, kBlue);
    b->Present(s, plat::Damage{{}, {s.bounds()}});

    // Without a window manager the window sits where it was placed: centred.
    const int left = (800 - 320) / 2, top = (600 - 200) / 2;
    plat::Surface shot = ShotWhen(*b, left + 5, top + 5, kBlue);
    const plat::Rect box = e2e::NonBlackBox(shot);
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.width(), 320);
    EXPECT_EQ(box.height(), 200);
    EXPECT_EQ(e2e::MainColour(shot, box), kBlue);

    // Two parts change, only one is reported as damaged: only it shows.
    const plat::Rect shown{10, 10, 40, 30}, unreported{200, 100, 260, 150};
    Fill(s, shown, kRed);
    Fill(s, unreported, kGreen);
    b->Present(s, plat::Damage{{}, {shown}});
    shot = ShotWhen(*b, left + 20, top + 20, kRed);
    EXPECT_EQ(e2e::MainColour(shot, {left + 10, top + 10, left + 40, top + 30}), kRed);
    EXPECT_EQ(e2e::MainColour(shot, {left + 200, top + 100, left + 260, top + 150}), kBlue);

    b->Present(s, plat::Damage{{}, {unreported}});
    shot = ShotWhen(*b, left + 230, top + 120, kGreen);
    EXPECT_EQ(shot.at(left + 230, top + 120), kGreen);
}

TEST_F(SdlBackendTest, SaverModeCoversTheWholeHostScreen) {
    auto b = Open(640, 480, true, false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), 800);   // the host's resolution, not the default size
    EXPECT_EQ(b->Height(), 600);
    plat::Surface s(b->Width(), b->Height(), kWhite);
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    const plat::Surface shot = ShotWhen(*b, 799, 599, kWhite);
    const plat::Rect box = e2e::NonBlackBox(shot);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 800);
    EXPECT_EQ(box.bottom, 600);
    EXPECT_EQ(e2e::OtherColoured(shot), 0);
}

// 300x200 on an 800x600 host: twice the size, 100 pixels of black around.
TEST_P(SdlPixelsTest, GivenSizeIsScaledByWholePixelsAndPointerMapsBack) {
    plat::Surface s(300, 200, kBlue);
    auto b = Open(300, 200, true, true, &s);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), 300);
    EXPECT_EQ(b->Height(), 200);
    EXPECT_EQ(s.external, nullptr) << "a scaled screen keeps storage of its own";
    s.row(0)[0] = kRed;        // one screen pixel: a 2x2 block on the host
    s.row(199)[299] = kGreen;
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    const plat::Surface shot = ShotWhen(*b, 101, 101, kRed);
    const plat::Rect box = e2e::NonBlackBox(shot);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.right, 700);
    EXPECT_EQ(box.bottom, 500);
    for (auto [x, y] : {std::pair{100, 100}, {101, 100}, {100, 101}, {101, 101}}) EXPECT_EQ(shot.at(x, y), kRed);
    EXPECT_EQ(shot.at(102, 100), kBlue);
    for (auto [x, y] : {std::pair{698, 498}, {699, 499}}) EXPECT_EQ(shot.at(x, y), kGreen);
    EXPECT_EQ(shot.at(697, 499), kBlue);

    // Host pixels -> screen pixels; moves inside one screen pixel are no news,
    // and the black border clamps to the screen's edge.
    Drain(*b);
    ASSERT_EQ(e2e::Xdotool({"mousemove", "301", "203"}), 0);
    auto ev = Collect(*b, [](auto& e) { return HasMoveTo(e, 100, 51); });
    EXPECT_TRUE(HasMoveTo(ev, 100, 51));
    ASSERT_EQ(e2e::Xdotool({"mousemove", "300", "202"}), 0);
    ASSERT_EQ(e2e::Xdotool({"mousemove", "20", "20"}), 0);
    ev = Collect(*b, [](auto& e) { return HasMoveTo(e, 0, 0); });
    ASSERT_FALSE(ev.empty());
    EXPECT_TRUE(HasMoveTo(ev, 0, 0));
    for (const auto& e : ev) EXPECT_FALSE(e.kind == Kind::MouseMove && e.x == 100 && e.y == 51);

    // A warp puts the host pointer in the middle of the screen pixel, and the
    // host's report of it is not handed back as a move of the user's.
    b->WarpPointer(10, 20);
    std::string where;
    EXPECT_TRUE(e2e::WaitFor([&] {
        Drain(*b, 20);
        e2e::Xdotool({"getmouselocation"}, &where);
        return where.rfind("x:121 y:141 ", 0) == 0;
    }, 3000)) << where;
    ev.clear();
    b->PollInput(ev, 200);
    for (const auto& e : ev) EXPECT_NE(e.kind, Kind::MouseMove) << e.x << "," << e.y;
}

// The cover, wherever it is (in the Composite overlay, xdotool finds it not).
std::string CoverWindow() {
    return e2e::WindowNamed("Tessaly");
}

// A cover of the screen's own size shows what is drawn once it is presented,
// and only the damage is sent; without MIT-SHM its surface is the screen's
// storage.  When another client destroys the cover, the new one shows the
// whole picture and is drawn into in turn; when the display ends, the screen
// has the picture in storage of its own.
TEST_P(SdlPixelsTest, CoverOfTheScreensSizeHoldsThePictureThroughEveryWindow) {
    plat::Surface s(800, 600, kBlue);
    auto b = Open(800, 600, true, false, &s);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Width(), 800);
    EXPECT_EQ(s.external != nullptr, Lends()) << "the screen's storage";
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    plat::Surface shot = ShotWhen(*b, 799, 599, kBlue);
    EXPECT_EQ(e2e::MainColour(shot, s.bounds()), kBlue);

    const plat::Rect shown{10, 10, 40, 30}, unreported{200, 100, 260, 150}, later{500, 400, 560, 450};
    Fill(s, shown, kRed);
    Fill(s, unreported, kGreen);
    b->Present(s, plat::Damage{{}, {shown}});
    shot = ShotWhen(*b, 20, 20, kRed);
    EXPECT_EQ(e2e::MainColour(shot, shown), kRed);
    EXPECT_EQ(e2e::MainColour(shot, unreported), kBlue) << "more than the damage was sent";

    const std::string first = CoverWindow();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(e2e::Xdotool({"windowclose", first}), 0);
    shot = ShotWhen(*b, 230, 120, kGreen);   // the new cover shows all of the picture
    EXPECT_EQ(e2e::MainColour(shot, unreported), kGreen);
    EXPECT_EQ(e2e::MainColour(shot, shown), kRed);
    EXPECT_EQ(e2e::MainColour(shot, later), kBlue);
    EXPECT_NE(CoverWindow(), first);
    EXPECT_EQ(s.external != nullptr, Lends()) << "the screen's storage, after the new cover";

    Fill(s, later, kWhite);
    b->Present(s, plat::Damage{{}, {later}});
    shot = ShotWhen(*b, 530, 420, kWhite);
    EXPECT_EQ(e2e::MainColour(shot, later), kWhite);

    b.reset();
    EXPECT_EQ(s.external, nullptr);
    EXPECT_EQ(e2e::MainColour(s, shown), kRed);
    EXPECT_EQ(e2e::MainColour(s, unreported), kGreen);
    EXPECT_EQ(e2e::MainColour(s, later), kWhite);
    EXPECT_EQ(s.at(799, 599), kBlue);
}

// Fills painted by the X server show exactly what the screen holds: tiles
// that overlap none of the others, in any order and of a few colours each
// used many times, and then fills that overlap, where only the order drawn
// gives the right picture (a colour painted, covered, and painted again),
// beside a rectangle copied from the screen.
TEST_P(SdlPixelsTest, FillsShowWhatTheScreenHoldsWhateverTheirOrder) {
    plat::Surface s(800, 600, kBlue);
    auto b = Open(800, 600, true, false, &s);
    ASSERT_TRUE(b);
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    ShotWhen(*b, 799, 599, kBlue);

    const uint32_t colours[] = {kRed, kGreen, kWhite, 0x123456, 0x808080};
    plat::Damage tiles;
    for (int k = 0; k < 20 * 15; ++k) {
        const int t = k * 7 % (20 * 15);    // not from the top down
        const plat::Rect r{t % 20 * 40 + 1, t / 20 * 40 + 1, t % 20 * 40 + 39, t / 20 * 40 + 39};
        const uint32_t colour = colours[(t * 3 + t / 20) % 5];
        Fill(s, r, colour);
        tiles.fills.push_back(plat::Fill{r, colour});
    }
    b->Present(s, tiles);
    EXPECT_TRUE(ShowsScreen(*b, s)) << "disjoint tiles";

    plat::Damage layers;
    const plat::Rect big{100, 100, 500, 400}, middle{150, 150, 450, 350}, inner{200, 200, 400, 300};
    for (auto [r, colour] : {std::pair{big, kRed}, {middle, kGreen}, {inner, kRed}, {plat::Rect{0, 0, 60, 60}, kGreen}}) {
        Fill(s, r, colour);
        layers.fills.push_back(plat::Fill{r, colour});
    }
    const plat::Rect copied{600, 500, 700, 560};
    Fill(s, copied, 0xABCDEF);
    layers.boxes.push_back(copied);
    b->Present(s, layers);
    EXPECT_TRUE(ShowsScreen(*b, s)) << "overlapping fills";
}

// A picture larger than the shared memory the backend sends from goes in
// rounds, each written only once the X server has read the one before: with
// every pixel of a colour of its own, a round put in the wrong place or read
// after the next overwrote it shows.  A second present right after the
// first, over part of it, leaves what the first sent last intact.
TEST_P(SdlPixelsTest, APictureOfManyRoundsShowsWhatTheScreenHolds) {
    plat::Surface s(800, 600, kBlue);
    auto b = Open(800, 600, true, false, &s);
    ASSERT_TRUE(b);
    auto paint = [&](const plat::Rect& r, uint32_t flip) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) s.row(y)[x] = (uint32_t(y) << 12 | uint32_t(x)) ^ flip;
    };
    paint(s.bounds(), 0);
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    const plat::Rect top{0, 0, 800, 250};
    paint(top, 0xFFFFFF);
    b->Present(s, plat::Damage{{}, {top}});
    EXPECT_TRUE(ShowsScreen(*b, s));
}

// Another client shrinking the cover: it goes back over the whole screen.
// SDL gives up a window's surface at each change of the window's size; the
// picture comes back whole, and what is drawn afterwards shows.
TEST_P(SdlPixelsTest, ACoverResizedByAnotherClientGoesBackOverTheScreenWithItsPicture) {
    plat::Surface s(800, 600, kBlue);
    auto b = Open(800, 600, true, false, &s);
    ASSERT_TRUE(b);
    const plat::Rect red{250, 200, 300, 250}, green{400, 300, 420, 320};
    Fill(s, red, kRed);
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    ShotWhen(*b, 260, 210, kRed);
    EXPECT_EQ(s.external != nullptr, Lends());

    ASSERT_EQ(e2e::Xdotool({"windowsize", CoverWindow(), "400", "300"}), 0);
    plat::Surface shot = ShotWhen(*b, 790, 590, kBlue);
    const plat::Rect box = e2e::NonBlackBox(shot);
    EXPECT_TRUE(box.left == 0 && box.top == 0 && box.right == 800 && box.bottom == 600)
        << "the cover did not go back over the whole screen";
    EXPECT_EQ(e2e::MainColour(shot, red), kRed);
    EXPECT_EQ(e2e::MainColour(shot, {0, 0, 800, 150}), kBlue);
    EXPECT_EQ(e2e::MainColour(s, red), kRed);

    Fill(s, green, kGreen);
    b->Present(s, plat::Damage{{}, {green}});
    shot = ShotWhen(*b, 405, 305, kGreen);
    EXPECT_EQ(e2e::MainColour(shot, green), kGreen);
}

// Configure mode's window of the screen's size (without MIT-SHM: its surface
// holds the screen's pixels from when it is made); the cover that replaces
// it shows the screen scaled, and the screen has its picture in storage of
// its own.
TEST_P(SdlPixelsTest, ConfigureWindowHoldsThePictureUntilAScaledCoverReplacesIt) {
    plat::Surface s(320, 200, kBlue);
    auto b = Open(320, 200, false, false, &s);
    ASSERT_TRUE(b);
    EXPECT_EQ(s.external, nullptr) << "there is no window yet";
    b->Present(s, plat::Damage{{}, {s.bounds()}});
    EXPECT_EQ(s.external != nullptr, Lends()) << "the screen's storage";
    const int left = (800 - 320) / 2, top = (600 - 200) / 2;
    ShotWhen(*b, left + 5, top + 5, kBlue);
    const plat::Rect red{10, 10, 40, 30};
    Fill(s, red, kRed);
    b->Present(s, plat::Damage{{}, {red}});
    plat::Surface shot = ShotWhen(*b, left + 20, top + 20, kRed);
    EXPECT_EQ(e2e::MainColour(shot, {left + 10, top + 10, left + 40, top + 30}), kRed);

    // 320x200 on 800x600 is twice the size, 80 and 100 pixels of black around.
    b->Cover(true);
    EXPECT_EQ(s.external, nullptr) << "a scaled screen keeps storage of its own";
    EXPECT_EQ(e2e::MainColour(s, red), kRed);
    EXPECT_EQ(s.at(319, 199), kBlue);
    shot = ShotWhen(*b, 100 + 40, 120 + 20, kRed);
    EXPECT_EQ(e2e::MainColour(shot, {100, 120, 180, 160}), kRed);
    EXPECT_EQ(e2e::MainColour(shot, {80, 100, 720, 500}), kBlue);
    EXPECT_EQ(shot.at(79, 99), 0u);
}

TEST_F(SdlBackendTest, KeysArriveAsVirtualKeyCodes) {
    auto b = Open(320, 200, true, true);
    ASSERT_TRUE(b);
    Drain(*b);
    const struct { const char* name; int vk; } cases[] = {
        {"a", 'A'}, {"z", 'Z'}, {"0", '0'}, {"7", '7'}, {"F1", 0x70}, {"F12", 0x7B},
        {"Return", 0x0D}, {"KP_Enter", 0x0D}, {"Escape", 0x1B}, {"Tab", 0x09}, {"space", 0x20},
        {"BackSpace", 0x08}, {"Delete", 0x2E}, {"Left", 0x25}, {"Up", 0x26}, {"Right", 0x27},
        {"Down", 0x28}, {"Home", 0x24}, {"End", 0x23}, {"Prior", 0x21}, {"Next", 0x22},
        {"Shift_L", 0x10}, {"Shift_R", 0x10}, {"Control_L", 0x11}, {"Alt_L", 0x12}, {"minus", 0xBD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(e2e::Xdotool({"key", c.name}), 0);
        auto ev = Collect(*b, [](auto& e) {
            for (const auto& x : e) if (x.kind == Kind::KeyUp) return true;
            return false;
        });
        int down = -1, up = -1;
        for (const auto& e : ev) {
            if (e.kind == Kind::KeyDown && down < 0) { down = e.vk; EXPECT_FALSE(e.repeat); }
            if (e.kind == Kind::KeyUp && up < 0) up = e.vk;
        }
        EXPECT_EQ(down, c.vk);
        EXPECT_EQ(up, c.vk);
    }
}

TEST_F(SdlBackendTest, HeldKeyRepeatsFlaggedAsRepeat) {
    auto b = Open(320, 200, true, true);
    ASSERT_TRUE(b);
    Drain(*b);
    ASSERT_EQ(e2e::Xdotool({"keydown", "b"}), 0);
    auto ev = Collect(*b, [](auto& e) {
        int downs = 0;
        for (const auto& x : e) downs += x.kind == Kind::KeyDown;
        return downs >= 3;
    });
    e2e::Xdotool({"keyup", "b"});
    std::vector<InputEvent> downs;
    for (const auto& e : ev) if (e.kind == Kind::KeyDown) downs.push_back(e);
    ASSERT_GE(downs.size(), 3u) << "the X server did not repeat the held key";
    EXPECT_FALSE(downs[0].repeat);
    EXPECT_TRUE(downs[1].repeat);
    EXPECT_TRUE(downs[2].repeat);
    for (const auto& d : downs) EXPECT_EQ(d.vk, 'B');
}

// Every character the host typed arrives as its code point, after its key,
// whether a key of the US layout would make it or not; the key keeps its
// virtual key.
TEST_F(SdlBackendTest, TypedTextArrivesAsTheHostsCodePoints) {
    auto b = Open(320, 200, true, true);
    ASSERT_TRUE(b);
    Drain(*b);
    // xdotool maps a spare key to each character missing from the keymap and
    // maps it back, so the program must read each key while xdotool types.
    e2e::Child typist;
    ASSERT_TRUE(e2e::Spawn(typist, {"xdotool", "type", "--delay", "150", "aZ\xC3\xA9\xE2\x82\xAC\xCE\xA9\xC3\xBF!"}, {}));
    auto ev = Collect(*b, [](auto& e) {
        for (const auto& x : e) if (x.kind == Kind::KeyUp && x.vk == '1') return true;
        return false;
    }, 10000);
    EXPECT_EQ(typist.Wait(3000), 0);
    b->PollInput(ev, 100);
    std::vector<char32_t> chars;
    std::vector<int> keys;
    for (const auto& e : ev) {
        if (e.kind == Kind::Char) chars.push_back(e.codepoint);
        if (e.kind == Kind::KeyDown && e.vk != 0x10) keys.push_back(e.vk);
    }
    const std::vector<char32_t> typed{U'a', U'Z', U'\u00E9', U'\u20AC', U'\u03A9', U'\u00FF', U'!'};
    EXPECT_EQ(chars, typed);
    const std::vector<int> pressed{'A', 'Z', '1'};         // a, shift+z, shift+1
    EXPECT_EQ(keys, pressed);
}

TEST_F(SdlBackendTest, ButtonsCarryTheirPositionAndIndex) {
    auto b = Open(300, 200, true, true);
    ASSERT_TRUE(b);
    Drain(*b);
    ASSERT_EQ(e2e::Xdotool({"mousemove", "141", "161", "click", "1", "click", "3", "click", "2"}), 0);
    auto ev = Collect(*b, [](auto& e) {
        int ups = 0;
        for (const auto& x : e) ups += x.kind == Kind::ButtonUp;
        return ups >= 3;
    });
    std::vector<std::pair<Kind, int>> buttons;
    for (const auto& e : ev) {
        if (e.kind != Kind::ButtonDown && e.kind != Kind::ButtonUp) continue;
        buttons.push_back({e.kind, e.button});
        EXPECT_EQ(e.x, 20);
        EXPECT_EQ(e.y, 30);
    }
    const std::vector<std::pair<Kind, int>> expected{{Kind::ButtonDown, 0}, {Kind::ButtonUp, 0},
                                                     {Kind::ButtonDown, 1}, {Kind::ButtonUp, 1},
                                                     {Kind::ButtonDown, 2}, {Kind::ButtonUp, 2}};
    EXPECT_EQ(buttons, expected);
}


// Another client taking the focus is a deactivation; getting it back, an activation.
TEST_F(SdlBackendTest, HostFocusChangesArriveAsFocusEvents) {
    auto b = Open(320, 200, false, false);
    ASSERT_TRUE(b);
    plat::Surface s(320, 200, kBlue);
    b->Present(s, plat::Damage{{}, {s.bounds()}});   // the window is made when there is something to show
    Drain(*b);
    e2e::Child other;
    ASSERT_TRUE(e2e::Spawn(other, {"xlogo", "-geometry", "100x100+0+0"}, {}));
    std::string ours, theirs;
    ASSERT_EQ(e2e::Xdotool({"search", "--sync", "--name", "^Tessaly$"}, &ours), 0);
    ASSERT_EQ(e2e::Xdotool({"search", "--sync", "--class", "xlogo"}, &theirs), 0);
    ours = ours.substr(0, ours.find('\n'));
    theirs = theirs.substr(0, theirs.find('\n'));

    auto has = [](Kind k) {
        return [k](const std::vector<InputEvent>& e) {
            for (const auto& x : e) if (x.kind == k) return true;
            return false;
        };
    };
    ASSERT_EQ(e2e::Xdotool({"windowfocus", "--sync", theirs}), 0);
    EXPECT_TRUE(has(Kind::FocusLost)(Collect(*b, has(Kind::FocusLost))));
    ASSERT_EQ(e2e::Xdotool({"windowfocus", "--sync", ours}), 0);
    EXPECT_TRUE(has(Kind::FocusGained)(Collect(*b, has(Kind::FocusGained))));
}

}  // namespace

#else

TEST(SdlBackend, NeedsSdl) { GTEST_SKIP() << "this build has no SDL2: the real display is not built"; }

#endif
