// Rectangles, lines and polygons drawn into memory bitmaps and read back.
#include <ostream>
#include "gdi_fixture.h"

using gditest::Gdi;
using gditest::MemoryCanvas;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
}  // namespace

TEST_F(Gdi, FillRectCoversLeftTopAndStopsBeforeRightBottom) {
    MemoryCanvas c(10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    // Covers x 2 to 5 and y 3 to 7, so the checks below sit on the two extreme corners inside and
    // just past three of the edges.
    RECT r{2, 3, 6, 8};
    EXPECT_NE(FillRect(c.dc, &r, red), 0);
    // FillRect takes the brush as an argument and does not leave it selected, so it can be deleted
    // straight away.
    DeleteObject(red);
    EXPECT_EQ(c.at(2, 3), kRed);
    EXPECT_EQ(c.at(5, 7), kRed);
    EXPECT_EQ(c.at(6, 7), kWhite);   // right is exclusive
    EXPECT_EQ(c.at(5, 8), kWhite);   // bottom is exclusive
    EXPECT_EQ(c.at(1, 3), kWhite);
    RECT inverted{6, 3, 2, 8};       // inside out: nothing
    FillRect(c.dc, &inverted, GetStockObject(BLACK_BRUSH));
    // (4, 4) lies between the swapped edges: had FillRect put them in order, this pixel would be
    // black now.
    EXPECT_EQ(c.at(4, 4), kRed);
}

TEST_F(Gdi, InvertRectFlipsEveryBitAndUndoesItself) {
    MemoryCanvas c(8, 8, RGB(0x12, 0x34, 0x56));
    RECT r{1, 1, 4, 4};
    InvertRect(c.dc, &r);
    // Each channel is complemented: 0x12 becomes 0xED, 0x34 becomes 0xCB and 0x56 becomes 0xA9.
    // Inverting again gives the first values back, which is why the same call can both draw and
    // erase.
    EXPECT_EQ(c.at(1, 1), RGB(0xED, 0xCB, 0xA9));
    EXPECT_EQ(c.at(3, 3), RGB(0xED, 0xCB, 0xA9));
    EXPECT_EQ(c.at(4, 4), RGB(0x12, 0x34, 0x56));
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.at(2, 2), RGB(0x12, 0x34, 0x56));
}

TEST_F(Gdi, LineLeavesOutItsLastPixel) {
    MemoryCanvas c(12, 8);
    // Sets the current position, from which LineTo draws and which it then moves to its own end
    // point.
    MoveTo(c.dc, 1, 2);
    LineTo(c.dc, 9, 2);               // default pen: black, one pixel
    EXPECT_EQ(c.at(1, 2), kBlack);
    EXPECT_EQ(c.at(8, 2), kBlack);
    EXPECT_EQ(c.at(9, 2), kWhite);
    EXPECT_EQ(c.at(0, 2), kWhite);
    // The next line starts where the last one ended; a diagonal steps one
    // pixel per row.
    LineTo(c.dc, 5, 6);
    // The first line left this pixel out; the second starts on it. It goes on through (8, 3), (7,
    // 4) and (6, 5) and leaves out (5, 6), so joined lines paint each shared point once.
    EXPECT_EQ(c.at(9, 2), kBlack);
    EXPECT_EQ(c.at(6, 5), kBlack);
    EXPECT_EQ(c.at(5, 6), kWhite);
    // MoveTo returns the former position, x in the low word and y in the high word. It is the end
    // point (5, 6), although that pixel was not painted.
    EXPECT_EQ(MoveTo(c.dc, 0, 0), DWORD(MAKELONG(5, 6)));
}

TEST_F(Gdi, RectangleOutlinesWithPenAndFillsInsideWithBrush) {
    MemoryCanvas c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HPEN oldPen = SelectObject(c.dc, pen);
    HBRUSH oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Right and bottom are exclusive here as well: the outline runs along x 1 and 5 and y 1 and 4,
    // which leaves x 2 to 4 and y 2 to 3 for the brush.
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(5, 4), kRed);
    EXPECT_EQ(c.at(2, 2), kBlack);
    EXPECT_EQ(c.at(4, 3), kBlack);
    EXPECT_EQ(c.at(6, 4), kWhite);
    EXPECT_EQ(c.at(5, 5), kWhite);
    // The pen must be out of the DC before DeleteObject; the stock brush needs no deletion.
    SelectObject(c.dc, oldBrush);
    SelectObject(c.dc, oldPen);
    DeleteObject(pen);
}

TEST_F(Gdi, FrameRectDrawsOnePixelBorderInside) {
    MemoryCanvas c(8, 8);
    RECT r{1, 1, 5, 6};
    FrameRect(c.dc, &r, GetStockObject(BLACK_BRUSH));
    // The frame stays within the rectangle: columns 1 to 4 and rows 1 to 5, with nothing drawn at
    // the exclusive edges 5 and 6.
    EXPECT_EQ(c.Picture(7, 7, kWhite), (std::vector<std::string>{
                                           ".......",
                                           ".####..",
                                           ".#..#..",
                                           ".#..#..",
                                           ".#..#..",
                                           ".####..",
                                           ".......",
                                       }));
}

TEST_F(Gdi, PolygonFillsAlternateAndOutlinesWithPen) {
    MemoryCanvas c(10, 10);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Without an outline, what turns black is the fill alone, so the edge pixels below test the
    // fill rule.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // A square drawn twice over itself: alternate fill leaves a point
    // inside two loops empty, winding fills it.
    POINT twice[] = {{1, 1}, {7, 1}, {7, 7}, {1, 7}, {1, 1}, {7, 1}, {7, 7}, {1, 7}};
    Polygon(c.dc, twice, 8);
    // A ray from the centre crosses two edges, an even number, so the alternate rule counts it as
    // outside. Both loops run the same way round, so their winding number is 2, which is not zero,
    // and the second call fills it.
    EXPECT_EQ(c.at(4, 4), kWhite);
    SetPolyFillMode(c.dc, WINDING);
    Polygon(c.dc, twice, 8);
    EXPECT_EQ(c.at(4, 4), kBlack);
    EXPECT_EQ(c.at(1, 1), kBlack);
    EXPECT_EQ(c.at(6, 6), kBlack);
    EXPECT_EQ(c.at(7, 7), kWhite);   // fill covers pixel centres inside: not the far edges
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
}

// The spin control's picture: a 15 x 15 logical space stretched over the
// client area, a line across the middle and two filled triangles.
struct SpinCase {
    // The client area in pixels. The picture must have height rows of width characters, or the
    // comparison fails whatever was drawn.
    int width, height;
    std::vector<std::string> picture;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// Takes the platform reset from Gdi and the size and picture from the parameter.
class SpinArrows : public Gdi, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinArrows, StretchedOverTheClientArea) {
    const SpinCase& sc = GetParam();
    MemoryCanvas c(sc.width, sc.height);
    HBRUSH brush = CreateSolidBrush(kBlack);
    HBRUSH oldBrush = SelectObject(c.dc, brush);
    // The mode comes before the extents, because GDI ignores extents set in a fixed mode such as
    // MM_TEXT.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetViewportOrg(c.dc, 0, 0);
    SetViewportExt(c.dc, INT(sc.width), INT(sc.height));
    SetWindowOrg(c.dc, 0, 0);
    // The 15 logical units now span the whole canvas. At 17 x 31, y = 7 maps to 7 * 31 / 15 =
    // 14.47, so the middle line falls on row 14; at 16 x 16 it falls on row 7.
    SetWindowExt(c.dc, 15, 15);
    MoveTo(c.dc, 0, 7);
    // Logical 15 maps to the canvas width, one past the last column. As the end point is left out,
    // the line fills the row exactly.
    LineTo(c.dc, 15, 7);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HPEN oldPen = SelectObject(c.dc, pen);
    // Corners are rounded to the nearest pixel: at 16 wide, x = 3 maps to 3.2 and x = 11 to 11.73,
    // so the base runs from column 3 to column 12.
    POINT up[] = {{7, 1}, {3, 5}, {11, 5}};
    POINT down[] = {{7, 13}, {3, 9}, {11, 9}};
    Polygon(c.dc, up, 3);
    Polygon(c.dc, down, 3);
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    // GetPixel takes logical coordinates, so Picture would read scaled positions if the stretched
    // mapping were still on.
    SetMapMode(c.dc, MM_TEXT);
    EXPECT_EQ(c.Picture(sc.width, sc.height, kWhite), sc.picture);
}

// The first size is close to one pixel per unit; the second stretches the height about twice as
// much as the width, so mixed-up axes or a wrong rounding change the picture.
INSTANTIATE_TEST_SUITE_P(Gdi, SpinArrows,
    ::testing::Values(
        SpinCase{16, 16, {
            "................",
            ".......#........",
            "......###.......",
            ".....######.....",
            "....########....",
            "...##########...",
            "................",
            "################",
            "................",
            "................",
            "...##########...",
            "....########....",
            ".....######.....",
            "......###.......",
            ".......#........",
            "................"}},
        SpinCase{17, 31, {
            ".................",
            ".................",
            "........#........",
            ".......###.......",
            ".......###.......",
            "......#####......",
            "......#####......",
            ".....#######.....",
            "....########.....",
            "....#########....",
            "...##########....",
            ".................",
            ".................",
            ".................",
            "#################",
            ".................",
            ".................",
            ".................",
            ".................",
            "...##########....",
            "....#########....",
            "....########.....",
            ".....#######.....",
            "......#####......",
            "......#####......",
            ".......###.......",
            ".......###.......",
            "........#........",
            ".................",
            ".................",
            "................."}}));
