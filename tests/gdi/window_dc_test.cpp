// DCs of windows on the headless screen: origins, clipping by the windows
// above and by children, painting with BeginPaint, the desktop, and the
// screen written as PNG.
#include <png.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "gdi_fixture.h"
#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"
#include "platform/src/gdi/png.h"
#include "platform/src/internal/surface.h"
#include "platform/src/gdi/screen.h"
#include "platform/src/user/paint.h"
#include "platform/src/gdi/system_objects.h"

namespace {

// Runs a small module inside a headless session, draws through window, screen and memory DCs, and
// checks the pixels or the damage the screen holds afterwards. TestEntry registers the one window
// class and pumps messages, while the fixture makes windows and runs drawing code in the program
// through Session::Call. TestWndProc writes what a paint saw into Log() and takes its behaviour
// from OnPaint() and EraseAnswer(). Those statics outlive a test, so SetUp resets them, and a test
// sets its painter before it makes the window whose first paint it wants to see.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr const char* kClass = "GdiTestWindow";

// The count runs on from SetUp; the other fields keep only the latest erase or paint.
struct PaintLog {
    int paints = 0;
    bool fErase = false;
    RECT rcPaint{};
    HDC paintDc = 0;
    WPARAM eraseDc = 0;
    // -1 means that no WM_PAINT has finished yet, a value no count of objects can take.
    int liveAfterPaint = -1;
};

// A window procedure is a plain function and can capture nothing, so the test's painter is reached
// through this static. An empty function means that the paint only validates the window and draws
// nothing more.
std::function<void(HWND, HDC, const PAINTSTRUCT&)>& OnPaint() {
    static std::function<void(HWND, HDC, const PAINTSTRUCT&)> f;
    return f;
}
PaintLog& Log() {
    static PaintLog log;
    return log;
}
// Nonzero leaves the erase to DefWindowProc, which fills with the class brush. Zero skips it and
// says so, which BeginPaint passes on as ps.fErase.
LRESULT& EraseAnswer() {
    static LRESULT answer = 1;
    return answer;
}

// BeginPaint sends WM_ERASEBKGND before it returns, so eraseDc is logged before paintDc of the
// same paint, and the two can be compared afterwards.
LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        Log().eraseDc = wParam;
        if (EraseAnswer() == 0) return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        ++Log().paints;
        Log().fErase = ps.fErase != 0;
        Log().rcPaint = ps.rcPaint;
        Log().paintDc = hdc;
        if (OnPaint()) OnPaint()(hwnd, hdc, ps);
        EndPaint(hwnd, &ps);
        // Counted only after EndPaint has given the paint DC back, so an object the painter forgot
        // shows up as a difference from the count taken outside painting.
        Log().liveAfterPaint = plat::gdi::LiveGdiObjects();
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Filled in by TestEntry when the module starts; creating windows and loading the bitmap both
// depend on it, so neither works from it before the session has started.
HINSTANCE& Instance() {
    static HINSTANCE instance = 0;
    return instance;
}

// Registers the class before the first message is fetched. The loop ends when GetMessage returns 0
// for WM_QUIT, and the exit code is that message's wParam.
INT PASCAL TestEntry(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    Instance() = instance;
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

// A 4-bit picture for the screenshot: stripes of the 16 standard colours.
const char* kScript = "Stripes BITMAP \"stripes.bmp\"\n";
// Builds an uncompressed BMP file in memory: 14 bytes of file header, 40 of info header, 16
// palette entries of 4 bytes, then the pixels from offset 118. A row of 32 pixels at 4 bits is 16
// bytes, already the multiple of four the format demands, so the file has 118 + 16 * 16 = 374
// bytes.
std::vector<unsigned char> StripesBmp() {
    const int w = 32, h = 16, stride = 16;
    const uint32_t colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<unsigned char> b(14 + 40 + 64 + stride * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // BMP numbers are little-endian whatever the host is: the pixel offset 118 is stored as
        // the bytes 76 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 14 + 40 + 64);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // Planes and bits per pixel are 16-bit fields; their high bytes, like the compression field,
    // stay zero from the vector's fill.
    b[26] = 1;
    b[28] = 4;
    for (int i = 0; i < 16; ++i) {
        // The fourth byte of an entry is reserved and stays 0. Entry 1, 0x800000, puts 0x00, 0x00,
        // 0x80 at offsets 58 to 60.
        b[54 + i * 4] = uint8_t(colours[i]);             // blue
        b[55 + i * 4] = uint8_t(colours[i] >> 8);        // green
        b[56 + i * 4] = uint8_t(colours[i] >> 16);       // red
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both pixels of a byte share x / 2 and so the index. For y = 2, x = 6 gives index 5
            // and sets 0x50 at offset 118 + 32 + 3, then x = 7 adds the low half for 0x55. With a
            // positive height, row 0 is the bottom one.
            int index = ((x / 2) + y) % 16;
            b[118 + size_t(y) * stride + size_t(x / 2)] |= uint8_t(x % 2 ? index : index << 4);
        }
    return b;
}

// The image points to the file entry and the entry to the vector's bytes, so all three are static
// and are built in that order. A local vector would leave the image with dangling bytes.
const plat::ModuleImage& TestImage() {
    static std::vector<unsigned char> stripes = StripesBmp();
    static plat::ModuleFile file{"stripes.bmp", stripes.data(), stripes.size()};
    static plat::ModuleImage image{"GDITEST", "GDI tests", &TestEntry, kScript, &file, 1, nullptr, 0};
    return image;
}

// Each test gets a session of its own, so windows and screen contents do not pass from one test to
// the next.
class WindowDc : public ::testing::Test {
protected:
    void SetUp() override {
        Log() = PaintLog{};
        OnPaint() = nullptr;
        EraseAnswer() = 1;
        session_ = std::make_unique<plat::Session>(TestImage(), plat::SessionOptions{});
        session_->Start();
    }
    plat::Session& S() { return *session_; }
    // The result comes out through a captured variable, because the callable given to Call returns
    // nothing. F must therefore return a type that can be default-constructed and assigned; for
    // code without a result, use S().Call directly.
    template <typename F>
    auto InProgram(F f) {
        decltype(f()) value{};
        S().Call([&] { value = f(); });
        return value;
    }
    HWND Make(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, HWND parent = 0) {
        HWND hwnd = InProgram([&] {
            return CreateWindowEx(exStyle, kClass, "", style, INT(x), INT(y), INT(w), INT(h), parent, 0, Instance(),
                                  nullptr);
        });
        // The tests count on the first painting being over when Make returns; a paint that came
        // later would cover what they draw.
        S().Settle();
        return hwnd;
    }
    // Converts from the surface's pixel layout to COLORREF, which keeps red in the low byte, so
    // that expected values can be written with RGB().
    COLORREF At(int x, int y) { return plat::ColorRefFromPixel(S().Screen().at(x, y)); }
    void FillClient(HWND hwnd, COLORREF colour) {
        S().Call([&] {
            HDC hdc = GetDC(hwnd);
            HBRUSH brush = CreateSolidBrush(colour);
            // Larger than any client area used here, so clipping alone decides which pixels
            // change.
            RECT all{0, 0, 1000, 1000};
            FillRect(hdc, &all, brush);
            DeleteObject(brush);
            ReleaseDC(hwnd, hdc);
        });
    }
    std::unique_ptr<plat::Session> session_;
};

}  // namespace

TEST_F(WindowDc, DrawsFromTheClientOriginAndNeverOverAWindowAbove) {
    HWND below = Make(20, 20, 200, 100);
    // A new window goes on top of its siblings. The two share x 120 to 219 and y 60 to 119, and
    // the lower one is filled last, so a missing clip would turn that area red.
    HWND above = Make(120, 60, 200, 100);
    FillClient(above, kBlack);
    FillClient(below, kRed);
    EXPECT_EQ(At(20, 20), kRed);        // the client's (0, 0)
    EXPECT_EQ(At(19, 20), At(0, 0));    // nothing left of it
    EXPECT_EQ(At(119, 59), kRed);
    EXPECT_EQ(At(120, 60), kBlack);     // the window above keeps its pixels
    EXPECT_EQ(At(219, 119), kBlack);
    EXPECT_EQ(At(219, 59), kRed);
    (void)below;
}

TEST_F(WindowDc, ATopmostFullScreenWindowHidesEverythingUnderIt) {
    HWND cover = Make(0, 0, 640, 480, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    FillClient(cover, kBlack);
    HWND later = Make(100, 100, 50, 50);   // created after, still under the topmost one
    FillClient(later, kRed);
    // A step of 7 cannot jump over the 50 x 50 window underneath, so a leak of its whole area
    // would be hit.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(At(x, y), kBlack) << x << "," << y;
    S().Call([&] { ShowWindow(cover, SW_HIDE); });
    S().Settle();
    // The first fill was clipped away and is not remembered anywhere, so the window must be drawn
    // again once it is uncovered.
    FillClient(later, kRed);
    EXPECT_EQ(At(120, 120), kRed);
}

TEST_F(WindowDc, ScreenWritesReportTheirDamage) {
    std::vector<plat::Rect> damage;
    S().Call([&] {
        // Throws away the damage left from starting up; the second take then holds only what is
        // drawn in between, within the same Call.
        plat::gdi::TheScreen().TakeDamage();
        HDC screen = GetDC(0);
        RECT r{30, 40, 70, 45};
        FillRect(screen, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        HDC memory = CreateCompatibleDC(screen);     // drawing off the screen damages nothing
        RECT m{0, 0, 1, 1};
        FillRect(memory, &m, HBRUSH(GetStockObject(BLACK_BRUSH)));
        DeleteDC(memory);
        ReleaseDC(0, screen);
        damage = plat::gdi::TheScreen().TakeDamage().AllBoxes();
    });
    plat::Rect box;
    // The damage may come in several pieces, so only their union is checked. The first piece
    // replaces the empty starting box instead of being joined to it.
    for (const plat::Rect& d : damage) box = box.empty() ? d : box.unite(d);
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 70);
    EXPECT_EQ(box.bottom, 45);
}

// Tiles scattered over the screen, as a demo module's frame changes them:
// each goes to the display as a fill of its own, not as the pixels of
// their bounding box; small pieces side by side go as one rectangle to
// copy, a seam apart.
TEST_F(WindowDc, ScatteredFillsStayFillsAndSmallNeighboursMerge) {
    plat::Damage damage;
    int64_t drawn = 0;
    S().Call([&] {
        plat::gdi::TheScreen().TakeDamage();
        HDC screen = GetDC(0);
        // Odd rows start one column later, and each row has 8 tiles, which makes 12 * 8 = 96
        // fills.
        for (int row = 0; row < 12; row++)
            for (int col = row % 2; col < 16; col += 2) {    // a checkerboard of 38 x 38 tiles
                // Row 1, column 1 gives (41, 41) to (79, 79): right and bottom are exclusive, so
                // the tile is 38 pixels each way.
                RECT r{INT(col * 40 + 1), INT(row * 40 + 1), INT(col * 40 + 39), INT(row * 40 + 39)};
                FillRect(screen, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
                drawn += 38 * 38;
            }
        // They lie in the gap at column 5 of row 0, but the last column of b, x = 241, already
        // belongs to the tile starting there. That tile's fill is still expected whole, and the
        // rectangle, copied after the fills, puts the white column on top.
        RECT a{200, 2, 220, 22}, b{222, 2, 242, 22};    // two small neighbours, a seam apart
        FillRect(screen, &a, HBRUSH(GetStockObject(WHITE_BRUSH)));
        FillRect(screen, &b, HBRUSH(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(0, screen);
        damage = plat::gdi::TheScreen().TakeDamage();
    });
    int64_t filled = 0;
    for (const plat::Fill& f : damage.fills) {
        filled += int64_t(f.rect.width()) * f.rect.height();
        // Black is pixel 0, so this also catches a small white piece that was sent as a fill.
        EXPECT_EQ(f.pixel, 0u);
    }
    EXPECT_EQ(damage.fills.size(), 96u);
    EXPECT_EQ(filled, drawn);
    ASSERT_EQ(damage.boxes.size(), 1u) << "neighbours a seam apart are one rectangle";
    EXPECT_EQ(damage.boxes[0].left, 200);
    // From 200 to 242 the box takes in the seam at x 220 and 221 as well.
    EXPECT_EQ(damage.boxes[0].right, 242);
}

// A picture of tiles drawn over and over before the display takes its
// damage (a display that fell behind) still goes as one fill per tile, each
// of its latest colour; fills that overlap past the screen's area go as
// rectangles instead.
TEST_F(WindowDc, TilesRepaintedManyTimesStayOneFillEach) {
    plat::Damage tiles, overlapping;
    S().Call([&] {
        plat::gdi::TheScreen().TakeDamage();
        HDC screen = GetDC(0);
        // Ten frames of 192 tiles make 1920 fills covering about nine times the screen's area.
        // They still have to come out as 192, because a repaint of the same tile replaces its
        // earlier fill.
        for (int frame = 0; frame < 10; frame++)
            for (int t = 0; t < 16 * 12; t++) {
                RECT r{INT(t % 16 * 40 + 1), INT(t / 16 * 40 + 1), INT(t % 16 * 40 + 39), INT(t / 16 * 40 + 39)};
                // The colour holds both frame and tile, so the last fill's pixel, from RGB(9, 191,
                // 0), proves that the latest frame won.
                HBRUSH brush = CreateSolidBrush(RGB(frame, t % 256, 0));
                FillRect(screen, &r, brush);
                DeleteObject(brush);
            }
        tiles = plat::gdi::TheScreen().TakeDamage();
        RECT all{0, 0, 640, 480};
        // One round already fills 307200 + 153600 = 460800 pixels on a screen of 307200, and the
        // areas differ, so one fill cannot simply replace the other.
        for (int frame = 0; frame < 2; frame++) {
            FillRect(screen, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
            RECT part{0, 0, 320, 480};
            FillRect(screen, &part, HBRUSH(GetStockObject(WHITE_BRUSH)));
        }
        overlapping = plat::gdi::TheScreen().TakeDamage();
        ReleaseDC(0, screen);
    });
    ASSERT_EQ(tiles.fills.size(), 16u * 12u);
    EXPECT_TRUE(tiles.boxes.empty());
    EXPECT_EQ(tiles.fills.back().pixel, plat::PixelFromColorRef(RGB(9, (16 * 12 - 1) % 256, 0)));
    EXPECT_TRUE(overlapping.fills.empty());
    ASSERT_FALSE(overlapping.boxes.empty());
    EXPECT_EQ(overlapping.boxes[0].right - overlapping.boxes[0].left, 640);
}

// The screen's damage is all a display needs to show the screen as it is:
// its fills painted in order over what was shown before, then its
// rectangles copied from the screen, give the screen's own pixels, however
// fills (the same tiles again and again, small ones, overlapping ones),
// other drawing and reads of the screen came between.  The screen itself,
// which writes its fills only when its pixels are used, ends as a memory
// bitmap given the same drawing does; and a read right after a fill sees it.
TEST_F(WindowDc, TheScreensFillsAndRectanglesRebuildWhatItShows) {
    size_t fillsSeen = 0;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        plat::Surface shown, now, model;
        plat::Damage damage;
        bool readsSeeFills = true;
        S().Call([&] {
            plat::gdi::TheScreen().TakeDamage();
            // Copied in the same Call as the take, so the picture and the damage to come start
            // from the same moment.
            shown = plat::gdi::TheScreen().surface;
            HDC screen = GetDC(0);
            HDC memory = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, shown.width, shown.height);
            HGDIOBJ old = SelectObject(memory, bitmap);
            // Both targets must start with the same pixels, since the copies below can read areas
            // that nothing has drawn on yet.
            BitBlt(memory, 0, 0, shown.width, shown.height, screen, 0, 0, SRCCOPY);
            uint32_t r = seed;
            // A linear congruential generator, so a failing seed can be run again. It uses the
            // upper 16 bits because the low bits of such a generator repeat after a short period;
            // n must be positive.
            auto next = [&](int n) {
                r = r * 1103515245u + 12345u;
                return int((r >> 16) % uint32_t(n));
            };
            for (int i = 0; i < 200; i++) {
                const COLORREF colour = RGB(next(256), next(256), next(256));
                // Tiles of a grid come back often; other areas are anywhere.
                const int tile = next(24);
                // Tile 7 is column 1 of row 1, which gives (61, 51) to (119, 99).
                RECT rc = next(2) ? RECT{INT(tile % 6 * 60 + 1), INT(tile / 6 * 50 + 1), INT(tile % 6 * 60 + 59),
                                         INT(tile / 6 * 50 + 49)}
                                  : RECT{INT(next(600)), INT(next(440)), 0, 0};
                // A right edge of 0 marks the free kind of area, as grid tiles end at 59 or later.
                // These areas can reach x = 689 and y = 509, past the screen's edges, so clipping
                // is exercised too.
                if (rc.right == 0) {
                    rc.right = rc.left + 1 + next(90);
                    rc.bottom = rc.top + 1 + next(70);
                }
                // Chosen before the loop over the DCs, so that screen and memory get exactly the
                // same operation. Values 0 to 5 are fills, three quarters of the work.
                const int op = next(8), sx = next(600), sy = next(440);
                for (HDC dc : {screen, memory}) {
                    switch (op) {
                    case 6: SetPixel(dc, rc.left, rc.top, colour); break;
                    // The source ends at 639 and 469 at most, so it stays within a 640 x 480
                    // screen, while source and target may overlap.
                    case 7: BitBlt(dc, rc.left, rc.top, 40, 30, dc, sx, sy, SRCCOPY); break;
                    default: {
                        HBRUSH brush = CreateSolidBrush(colour);
                        FillRect(dc, &rc, brush);
                        DeleteObject(brush);
                        // GetPixel answers CLR_INVALID outside the bitmap, which would look like a
                        // fill that was not seen.
                        const bool inside = rc.right <= shown.width && rc.bottom <= shown.height;
                        if (dc == screen && inside && GetPixel(dc, rc.right - 1, rc.bottom - 1) != colour)
                            readsSeeFills = false;
                        break;
                    }
                    }
                }
            }
            ReleaseDC(0, screen);
            damage = plat::gdi::TheScreen().TakeDamage();
            now = plat::gdi::TheScreen().surface;
            // Copied only for its size and row layout; the loop then overwrites each pixel with
            // the memory bitmap's.
            model = now;
            for (int y = 0; y < model.height; y++)
                for (int x = 0; x < model.width; x++)
                    model.row(y)[x] = plat::PixelFromColorRef(GetPixel(memory, x, y));
            // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
            // first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        });
        EXPECT_TRUE(readsSeeFills) << "seed " << seed;
        EXPECT_TRUE(now.pixels == model.pixels) << "seed " << seed << ": the screen is not what was drawn";
        fillsSeen += damage.fills.size();
        // The order matters: a later fill may cover an earlier one, and the rectangles, taken from
        // the final picture, must come last.
        for (const plat::Fill& f : damage.fills)
            for (int y = f.rect.top; y < f.rect.bottom; y++)
                std::fill(shown.row(y) + f.rect.left, shown.row(y) + f.rect.right, f.pixel);
        for (const plat::Rect& b : damage.boxes)
            for (int y = b.top; y < b.bottom; y++)
                std::copy(now.row(y) + b.left, now.row(y) + b.right, shown.row(y) + b.left);
        EXPECT_TRUE(shown.pixels == now.pixels) << "seed " << seed << ": the damage does not rebuild the screen";
    }
    // Without this check, a screen that reported everything as rectangles would pass the
    // comparisons above.
    EXPECT_GT(fillsSeen, 100u) << "the fills went as fills";
}

TEST_F(WindowDc, AParentDoesNotPaintOverItsChildren) {
    HWND parent = Make(10, 10, 100, 100);
    HWND child = Make(20, 20, 30, 30, WS_CHILD | WS_VISIBLE, 0, parent);
    // The child is filled first, so a parent that drew over it would show. The parent's style has
    // no WS_CLIPCHILDREN; its children are expected to be left out all the same.
    FillClient(child, kBlack);
    FillClient(parent, kRed);
    EXPECT_EQ(At(15, 15), kRed);
    EXPECT_EQ(At(30, 30), kBlack);      // the child at (10+20, 10+20)
    EXPECT_EQ(At(59, 59), kBlack);
    EXPECT_EQ(At(60, 60), kRed);
}

TEST_F(WindowDc, WindowDcStartsAtTheFrameAndFollowsAMovedWindow) {
    HWND hwnd = Make(50, 40, 120, 90, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    RECT wr{}, cr{};
    POINT origin{0, 0};
    S().Call([&] {
        GetWindowRect(hwnd, &wr);
        GetClientRect(hwnd, &cr);
        ClientToScreen(hwnd, &origin);
        HDC whole = GetWindowDC(hwnd);
        SetPixel(whole, 0, 0, kRed);
        ReleaseDC(hwnd, whole);
    });
    EXPECT_EQ(At(wr.left, wr.top), kRed);
    ASSERT_NE(origin.y, wr.top);        // the caption lies above the client
    // A DC taken before a move draws where the window is now.
    S().Call([&] {
        HDC hdc = GetDC(hwnd);
        // FALSE asks for no repaint after the move, and the DC fetched before it is used again
        // without a new GetDC.
        MoveWindow(hwnd, 300, 200, 120, 90, FALSE);
        SetPixel(hdc, 2, 3, kBlack);
        ReleaseDC(hwnd, hdc);
        // ClientToScreen changes the point in place, so it has to start from the client's (0, 0)
        // again.
        origin = POINT{0, 0};
        ClientToScreen(hwnd, &origin);
    });
    EXPECT_EQ(At(origin.x + 2, origin.y + 3), kBlack);
}

TEST_F(WindowDc, PaintIsClippedToTheUpdateAndReleasesWhatItMakes) {
    OnPaint() = [](HWND, HDC hdc, const PAINTSTRUCT&) {
        HBRUSH brush = CreateSolidBrush(kRed);
        HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
        HBRUSH oldBrush = SelectObject(hdc, brush);
        HPEN oldPen = SelectObject(hdc, pen);
        // As large as the client area, so the outline lies on its edge and the pixel at screen
        // (100, 100) is pen, not brush.
        Rectangle(hdc, 0, 0, 100, 80);
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    };
    HWND hwnd = Make(100, 100, 100, 80);
    // The reference count, taken while no paint is running; later paints must come back to it.
    const int live = InProgram([] { return plat::gdi::LiveGdiObjects(); });
    EXPECT_GE(Log().paints, 1);
    EXPECT_EQ(Log().liveAfterPaint, live);
    EXPECT_EQ(At(100, 100), kBlack);    // the outline
    EXPECT_EQ(At(150, 140), kRed);

    // Only the invalidated part is painted again; the erase gets the paint DC.
    OnPaint() = [](HWND, HDC hdc, const PAINTSTRUCT&) {
        RECT all{0, 0, 100, 80};
        FillRect(hdc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    };
    S().Call([&] {
        // On the screen this is x 110 to 129 and y 110 to 119. The checks below read one point
        // inside, one to the right and one beneath, where the first painter's red must remain.
        RECT part{10, 10, 30, 20};
        InvalidateRect(hwnd, &part, TRUE);
        // Sends WM_PAINT directly to the window procedure, so the log is already filled in when
        // Call returns.
        UpdateWindow(hwnd);
    });
    EXPECT_EQ(Log().rcPaint.left, 10);
    EXPECT_EQ(Log().rcPaint.bottom, 20);
    EXPECT_EQ(Log().eraseDc, WPARAM(Log().paintDc));
    EXPECT_FALSE(Log().fErase);          // the erase answered nonzero: done
    EXPECT_EQ(At(115, 115), kBlack);
    EXPECT_EQ(At(135, 115), kRed);
    EXPECT_EQ(At(115, 125), kRed);
    EXPECT_EQ(InProgram([] { return plat::gdi::LiveGdiObjects(); }), live);

    EraseAnswer() = 0;                   // an erase left undone is reported to the painter
    S().Call([&] {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    });
    EXPECT_TRUE(Log().fErase);
}

TEST_F(WindowDc, TheDesktopColourShowsOnlyWhereNoWindowIs) {
    // The mask drops the top byte, leaving the three colour bytes that At() can be compared with.
    const COLORREF desktop = InProgram([] { return GetSysColor(COLOR_BACKGROUND); }) & 0xFFFFFF;
    EXPECT_EQ(At(5, 5), desktop);
    HWND hwnd = Make(100, 100, 60, 60);
    FillClient(hwnd, kRed);
    // Asks for the whole screen, the window's area included, so only the clipping keeps the red
    // pixels.
    S().Call([] { plat::user::PaintDesktop(plat::Rect{0, 0, 640, 480}); });
    EXPECT_EQ(At(99, 120), desktop);
    EXPECT_EQ(At(100, 120), kRed);
    EXPECT_EQ(At(159, 159), kRed);
    S().Call([&] { DestroyWindow(hwnd); });
    S().Settle();
    EXPECT_EQ(At(120, 120), desktop);
}

namespace {
// Decodes with libpng's simplified API into one 0xRRGGBB value per pixel, top row first, so that
// the result can be compared directly with a surface's pixels. Returns false when the header or
// the data cannot be read.
bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer from it: three
    // bytes per pixel, no alpha.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the i * 3 indexing below relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    w = int(image.width);
    h = int(image.height);
    pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    return true;
}
}  // namespace

TEST_F(WindowDc, TheScreenIsWrittenAsPngPixelForPixel) {
    // Set before Make, because the window's first paint is the one that gets photographed.
    OnPaint() = [](HWND hwnd, HDC hdc, const PAINTSTRUCT&) {
        RECT client;
        GetClientRect(hwnd, &client);
        // A system colour index plus one is accepted in place of a brush handle, so there is no
        // brush to delete.
        FillRect(hdc, &client, HBRUSH(COLOR_BTNFACE + 1));
        SetBkMode(hdc, TRANSPARENT);
        TextOut(hdc, 8, 6, "Tessaly Screen Saver", 20);
        SelectObject(hdc, plat::gdi::FontFor("MS Sans Serif", 8));
        RECT label{8, 26, 200, 40};
        // The ampersand is not drawn but underlines the P; -1 lets DrawText find the length from
        // the terminating zero.
        DrawText(hdc, "&Password Protected", -1, &label, DT_LEFT | DT_SINGLELINE);
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
        HBRUSH old = SelectObject(hdc, blue);
        Rectangle(hdc, 8, 46, 60, 80);
        POINT triangle[] = {{70, 80}, {95, 46}, {120, 80}};
        Polygon(hdc, triangle, 3);
        SelectObject(hdc, old);
        DeleteObject(blue);
        MoveTo(hdc, 8, 88);
        LineTo(hdc, 200, 88);
        RECT inverted{130, 46, 160, 80};
        InvertRect(hdc, &inverted);
        // The module's script spells the name "Stripes"; resource names are matched without regard
        // to case.
        HBITMAP stripes = LoadBitmap(Instance(), "stripes");
        HDC memory = CreateCompatibleDC(hdc);
        HBITMAP previous = SelectObject(memory, stripes);
        BitBlt(hdc, 168, 46, 32, 16, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        DeleteObject(stripes);
        SetTextColor(hdc, kWhite);
        SetBkColor(hdc, kBlack);
        SetBkMode(hdc, OPAQUE);
        // The escaped backslash is a single character, which makes the length 28.
        TextOut(hdc, 8, 96, "Can't Find File: \\ssquil.ssv", 28);
    };
    Make(40, 30, 260, 130, WS_POPUP | WS_VISIBLE | WS_BORDER);
    const std::string path = testing::TempDir() + "gdi_window_shot.png";
    ASSERT_TRUE(S().Shot(path));
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(ReadPng(path, w, h, pixels));
    const plat::Surface& screen = S().Screen();
    ASSERT_EQ(w, screen.width);
    ASSERT_EQ(h, screen.height);
    EXPECT_TRUE(pixels == screen.pixels);
    // The painter made a brush, a memory DC and a bitmap; an equal count shows that all were
    // released again.
    EXPECT_EQ(Log().liveAfterPaint, InProgram([] { return plat::gdi::LiveGdiObjects(); }));
    // A folder that does not exist must be reported through the return value.
    EXPECT_FALSE(plat::gdi::WritePng(screen, testing::TempDir() + "no-such-folder/shot.png"));
}
