// Mapping modes: logical to device coordinates with the old rounding.
#include "gdi_fixture.h"

using gditest::Gdi;
using gditest::MemoryCanvas;

namespace {
// Checks how a DC turns logical coordinates into device ones and back, and which calls may change
// the extents. Device converts one point through LPtoDP, so each test sets up a mapping on a small
// memory canvas and compares the result. The mapping mode has to be set before the extents,
// because MM_TEXT ignores them.
POINT Device(HDC dc, int x, int y) {
    POINT p{INT(x), INT(y)};
    LPtoDP(dc, &p, 1);
    return p;
}
}  // namespace

// Each axis is (logical - windowOrg) * viewportExt / windowExt + viewportOrg, rounded before the
// origin is added. For 15 units over 16 pixels, 11 gives 11.73 and so 12, while 5 gives 5.33 and
// so 5. With 2 over 3, -1 gives -1.5 and so -2.
TEST_F(Gdi, AnisotropicMappingRoundsToTheNearestPixel) {
    struct Case {
        POINT windowOrg, windowExt, viewportOrg, viewportExt, logical, device;
    };
    const Case cases[] = {
        // The spin control's 15 x 15 space over 16 x 16 and 17 x 31.
        {{0, 0}, {15, 15}, {0, 0}, {16, 16}, {11, 5}, {12, 5}},
        {{0, 0}, {15, 15}, {0, 0}, {16, 16}, {13, 13}, {14, 14}},
        {{0, 0}, {15, 15}, {0, 0}, {16, 16}, {15, 7}, {16, 7}},
        {{0, 0}, {15, 15}, {0, 0}, {17, 31}, {7, 1}, {8, 2}},
        {{0, 0}, {15, 15}, {0, 0}, {17, 31}, {3, 5}, {3, 10}},
        {{0, 0}, {15, 15}, {0, 0}, {17, 31}, {7, 13}, {8, 27}},
        // Origins on both sides, halves away from zero, a mirrored axis.
        {{0, 0}, {2, 2}, {0, 0}, {3, 3}, {1, -1}, {2, -2}},
        {{10, 20}, {15, 15}, {4, 6}, {16, 16}, {10, 20}, {4, 6}},
        {{0, 0}, {10, 10}, {50, 50}, {10, -10}, {3, 3}, {53, 47}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "ext " << k.viewportExt.x << "x" << k.viewportExt.y << " point "
                                        << k.logical.x << "," << k.logical.y);
        // A new DC for each case, so no origin or extent carries over.
        MemoryCanvas c(1, 1);
        ASSERT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_TEXT);
        SetWindowOrg(c.dc, k.windowOrg.x, k.windowOrg.y);
        SetWindowExt(c.dc, k.windowExt.x, k.windowExt.y);
        SetViewportOrg(c.dc, k.viewportOrg.x, k.viewportOrg.y);
        SetViewportExt(c.dc, k.viewportExt.x, k.viewportExt.y);
        POINT d = Device(c.dc, k.logical.x, k.logical.y);
        EXPECT_EQ(d.x, k.device.x);
        EXPECT_EQ(d.y, k.device.y);
    }
}

TEST_F(Gdi, DeviceToLogicalUndoesTheMapping) {
    MemoryCanvas c(1, 1);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExt(c.dc, 15, 15);
    SetViewportExt(c.dc, 16, 16);
    POINT p[2] = {{16, 16}, {0, 0}};
    // 16 * 15 / 16 = 15 on both axes, and both points are converted in one call.
    ASSERT_TRUE(DPtoLP(c.dc, p, 2));
    EXPECT_EQ(p[0].x, 15);
    EXPECT_EQ(p[0].y, 15);
    EXPECT_EQ(p[1].x, 0);
    SetMapMode(c.dc, MM_TEXT);                  // back to one unit per pixel
    POINT q{72, 36};
    DPtoLP(c.dc, &q, 1);
    EXPECT_EQ(q.x, 72);
    EXPECT_EQ(q.y, 36);
}

TEST_F(Gdi, ExtentsChangeOnlyInTheScaledModes) {
    MemoryCanvas c(1, 1);
    // The return value is the previous extent, width in the low word and height in the high word.
    EXPECT_EQ(SetWindowExt(c.dc, 15, 15), DWORD(MAKELONG(1, 1)));
    EXPECT_EQ(GetWindowExt(c.dc), DWORD(MAKELONG(1, 1)));   // MM_TEXT keeps one to one
    EXPECT_EQ(Device(c.dc, 9, 9).x, 9);
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExt(c.dc, 10, 10);
    // Ten units over 100 x 50 pixels would be 10 pixels wide but 5 high; the larger side shrinks
    // until both are 5.
    SetViewportExt(c.dc, 100, 50);
    EXPECT_EQ(GetViewportExt(c.dc), DWORD(MAKELONG(50, 50)));   // units as wide as high
    EXPECT_EQ(SetWindowExt(c.dc, 0, 5), DWORD(0));               // a zero extent is refused
    EXPECT_EQ(GetWindowExt(c.dc), DWORD(MAKELONG(10, 10)));
    // An unknown mode returns 0 and leaves the current one in place.
    EXPECT_EQ(SetMapMode(c.dc, 99), 0);
    EXPECT_EQ(GetMapMode(c.dc), MM_ISOTROPIC);
}

TEST_F(Gdi, FillRectInAMirroredMappingStillFills) {
    MemoryCanvas c(10, 10);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExt(c.dc, 1, 1);
    SetViewportExt(c.dc, 1, -1);
    SetViewportOrg(c.dc, 0, 10);                 // y grows upwards from the bottom row
    RECT r{2, 2, 4, 4};
    // Logical y 2 and 4 map to 10 - 2 = 8 and 10 - 4 = 6, so top and bottom arrive swapped; rows 6
    // and 7 must still be filled.
    FillRect(c.dc, &r, GetStockObject(BLACK_BRUSH));
    // GetPixel also takes logical coordinates, so both mode and origin go back before the pixels
    // are read.
    SetMapMode(c.dc, MM_TEXT);
    SetViewportOrg(c.dc, 0, 0);
    EXPECT_EQ(c.at(2, 7), RGB(0, 0, 0));
    EXPECT_EQ(c.at(3, 6), RGB(0, 0, 0));
    EXPECT_EQ(c.at(2, 8), RGB(255, 255, 255));
    EXPECT_EQ(c.at(2, 5), RGB(255, 255, 255));
}
