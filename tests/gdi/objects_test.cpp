// Drawing objects and DCs: selection, deletion, stock objects, the live count.
#include "gdi_fixture.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/gdi/system_objects.h"

using gditest::Gdi;
using gditest::MemoryCanvas;

// A DC holds one pen, one brush and one font side by side. SelectObject picks the slot from the
// kind of object passed and returns that slot's former holder, which is what lets callers put it
// back later.
TEST_F(Gdi, SelectObjectReturnsWhatItReplacesOfThatKind) {
    HDC dc = CreateCompatibleDC(0);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    EXPECT_EQ(SelectObject(dc, red), GetStockObject(BLACK_PEN));     // the defaults
    EXPECT_EQ(SelectObject(dc, blue), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), red);
    EXPECT_EQ(SelectObject(dc, GetStockObject(ANSI_VAR_FONT)), GetStockObject(SYSTEM_FONT));
    // Selecting what is already selected returns the object itself, not 0, so the result can't be
    // read as a failure.
    EXPECT_EQ(SelectObject(dc, blue), blue);
    EXPECT_EQ(SelectObject(0, red), 0);
    // The blue brush is still in the DC and must be swapped out before it can be deleted. The red
    // pen already left when NULL_PEN replaced it.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    DeleteObject(blue);
    DeleteDC(dc);
}

TEST_F(Gdi, DeletingASelectedObjectFailsAndKeepsIt) {
    MemoryCanvas c(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HBRUSH old = SelectObject(c.dc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    Rectangle(c.dc, 0, 0, 4, 4);                 // still draws with it
    EXPECT_EQ(c.at(1, 1), RGB(0, 255, 0));
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));           // gone now
    // A dead handle is refused by SelectObject too, and the DC keeps the brush it had.
    EXPECT_EQ(SelectObject(c.dc, brush), 0);
}

TEST_F(Gdi, StockObjectsSurviveDeletion) {
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    ASSERT_NE(black, 0);
    // Deleting a stock object reports success but frees nothing, so a program that deletes
    // whatever it selected does no harm.
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    MemoryCanvas c(2, 2);
    RECT r{0, 0, 2, 2};
    EXPECT_NE(FillRect(c.dc, &r, black), 0);
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetStockObject(9), 0);             // no stock object has that index
    // A system colour plus one stands for its brush, as class backgrounds do.
    EXPECT_NE(FillRect(c.dc, &r, HBRUSH(COLOR_WINDOW + 1)), 0);
    // The mask keeps the three colour bytes, the part that a pixel read back can be compared with.
    EXPECT_EQ(c.at(1, 1), GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
}

TEST_F(Gdi, LiveCountFollowsWhatAProgramMakesAndFrees) {
    // Counts are compared with this starting value, not with zero, so the test does not depend on
    // what the platform itself holds.
    const int start = plat::gdi::LiveGdiObjects();
    HDC screen = GetDC(0);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // This call and the next are made for their effect on the count, which must be none.
    GetStockObject(GRAY_BRUSH);
    plat::gdi::FontFor("MS Sans Serif", 8);
    // The four are the screen DC, the memory DC, the bitmap and the pen.
    EXPECT_EQ(plat::gdi::LiveGdiObjects(), start + 4);   // stock objects and shared fonts do not count
    HBITMAP old = SelectObject(memory, bitmap);
    EXPECT_FALSE(DeleteObject(bitmap));
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteDC(memory));
    // The screen DC is the one still held.
    EXPECT_EQ(plat::gdi::LiveGdiObjects(), start + 1);
    EXPECT_FALSE(DeleteDC(screen));                 // a window's DC goes back with ReleaseDC
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    // A second release finds nothing to give back and returns 0, without lowering the count again.
    EXPECT_EQ(ReleaseDC(0, screen), 0);
    EXPECT_EQ(plat::gdi::LiveGdiObjects(), start);
}

// A program may keep a handle after deleting it. If the next object took the same value at once,
// the stale handle would silently act on the new object.
TEST_F(Gdi, HandlesAreNotReusedRightAway) {
    HBRUSH a = CreateSolidBrush(0);
    DeleteObject(a);
    HBRUSH b = CreateSolidBrush(0);
    EXPECT_NE(a, b);
    EXPECT_FALSE(DeleteObject(a));   // the old handle names nothing now
    DeleteObject(b);
}

TEST_F(Gdi, GetObjectDescribesBitmapsPensAndBrushes) {
    HDC screen = GetDC(0);
    HBITMAP colour = CreateCompatibleBitmap(screen, 72, 36);
    ReleaseDC(0, screen);
    BITMAP bm{};
    EXPECT_EQ(GetObject(colour, sizeof(bm), &bm), INT(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 72);
    EXPECT_EQ(bm.bmHeight, 36);
    EXPECT_EQ(bm.bmPlanes, 1);
    HBITMAP mono = CreateBitmap(9, 3, 1, 1, nullptr);
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Nine pixels of one bit need 9 bits, which round up to one 16-bit word, or 2 bytes.
    EXPECT_EQ(bm.bmWidthBytes, 2);                   // rows of whole words
    // Filled with -1 so that the fields copied can be told from untouched memory. Four bytes cover
    // the first two 16-bit fields of BITMAP, the type (0) and the width (9).
    INT partial[2] = {-1, -1};
    EXPECT_EQ(GetObject(mono, 4, partial), 4);       // never more than asked for
    EXPECT_EQ(partial[1], 9);
    EXPECT_EQ(partial[0], 0);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    LOGPEN lp{};
    GetObject(pen, sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    LOGBRUSH lb{};
    GetObject(brush, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, RGB(4, 5, 6));
    // None of these was selected into a DC, so they can be deleted in any order.
    for (HGDIOBJ o : {HGDIOBJ(colour), HGDIOBJ(mono), HGDIOBJ(pen), HGDIOBJ(brush)}) DeleteObject(o);
}

TEST_F(Gdi, ABitmapIsInOneMemoryDcAtATime) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP oldA = SelectObject(a, bitmap);
    EXPECT_NE(oldA, 0);
    // The refusal returns 0 and leaves the bitmap in the first DC, which is why it can still be
    // swapped out of there below.
    EXPECT_EQ(SelectObject(b, bitmap), 0);
    HDC screen = GetDC(0);
    EXPECT_EQ(SelectObject(screen, bitmap), 0);      // only memory DCs take bitmaps
    ReleaseDC(0, screen);
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bitmap), 0);
    DeleteDC(b);                                     // deleting the DC lets go of it
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(a);
}

TEST_F(Gdi, InjectedFaultsFailBrushesAndScreenDcs) {
    plat::kernel::ArmFault(plat::kernel::Fault::CreateSolidBrush, plat::kernel::FaultPlan{});
    EXPECT_EQ(CreateSolidBrush(0), 0);
    // The armed fault is spent by the one failed call, so this one works.
    HBRUSH next = CreateSolidBrush(0);
    EXPECT_NE(next, 0);
    DeleteObject(next);
    plat::kernel::ArmFault(plat::kernel::Fault::GetDC, plat::kernel::FaultPlan{});
    EXPECT_EQ(GetDC(0), 0);
    // Leaves no fault armed when the test ends.
    plat::kernel::DisarmAllFaults();
}

TEST_F(Gdi, SaveAndRestoreBringBackObjectsAndMapping) {
    MemoryCanvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    INT level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    // The pen goes in after SaveDC, so the saved state holds the earlier pen and restoring it
    // takes this one out.
    SelectObject(c.dc, pen);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetTextColor(c.dc, RGB(1, 1, 1));
    // -1 means the most recently saved state. Restoring also removes it from the stack, so the
    // second attempt below finds nothing.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_TRUE(DeleteObject(pen));                  // no longer selected
    EXPECT_FALSE(RestoreDC(c.dc, -1));               // nothing saved any more
}
