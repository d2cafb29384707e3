// Fonts, TextOut, text measures and DrawText, read back from memory bitmaps.
#include <cstring>

#include "gdi_fixture.h"
#include "platform/src/gdi/font.h"
#include "platform/src/gdi/system_objects.h"

using gditest::Gdi;
using gditest::MemoryCanvas;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// A third colour for canvases whose text is white on black: a pixel still red was not touched by
// the drawing.
constexpr COLORREF kRed = RGB(255, 0, 0);

// Text extents come packed in one DWORD, the width in the low word and the height in the high
// word.
int Width(DWORD extent) { return LOWORD(extent); }
int Height(DWORD extent) { return HIWORD(extent); }

// The bounding box of pixels that differ from bg.
RECT InkBox(const MemoryCanvas& c, int w, int h, COLORREF bg) {
    // Starts inside out, so the first differing pixel sets all four edges. With no such pixel it
    // stays {w, h, 0, 0}, which is no valid box.
    RECT box{INT(w), INT(h), 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.at(x, y) != bg) {
                box.left = std::min<INT>(box.left, INT(x));
                box.top = std::min<INT>(box.top, INT(y));
                // One past the pixel, so right - left is a width: a single pixel at (7, 5) gives
                // {7, 5, 8, 6}.
                box.right = std::max<INT>(box.right, INT(x + 1));
                box.bottom = std::max<INT>(box.bottom, INT(y + 1));
            }
    return box;
}

// Right and bottom are exclusive, so a box from InkBox can be passed as it is; an empty or
// inverted rectangle counts 0.
int CountColor(const MemoryCanvas& c, const RECT& r, COLORREF color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += c.at(x, y) == color;
    return n;
}
}  // namespace

TEST_F(Gdi, SystemFontGivesDialogBaseUnitsOf8By16) {
    // The low word is the horizontal unit and the high word the vertical one. The checks after it
    // tie these to the system font's own measures, since dialogs are laid out in them.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
    SIZE units = plat::gdi::FontBaseUnits(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(units.cx, 8);
    EXPECT_EQ(units.cy, 16);
    // The face asked for by name is the stock object itself, not a second font of the same look.
    EXPECT_EQ(plat::gdi::FontFor("System", 8), GetStockObject(SYSTEM_FONT));

    MemoryCanvas c(4, 4);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));   // every DC starts with the system font
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
    // 700 is the weight of a bold face.
    EXPECT_EQ(tm.tmWeight, 700);
    EXPECT_EQ(Height(GetTextExtent(c.dc, "Hello", 5)), 16);
}

TEST_F(Gdi, DialogSansFontIsAbout13PixelsHighAnd6Wide) {
    HFONT sans = plat::gdi::FontFor("MS Sans Serif", 8);
    ASSERT_NE(sans, 0);
    EXPECT_EQ(plat::gdi::FontFor("ms sans serif", 8), sans);   // one shared object per face
    EXPECT_NE(sans, GetStockObject(SYSTEM_FONT));
    SIZE units = plat::gdi::FontBaseUnits(sans);
    EXPECT_EQ(units.cy, 13);
    EXPECT_EQ(units.cx, 6);
    MemoryCanvas c(4, 4);
    SelectObject(c.dc, sans);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 13);
    // The call reports success, yet the handle must go on working for other users of the face,
    // which the next line checks.
    EXPECT_TRUE(DeleteObject(sans));                        // shared: deleting keeps it
    EXPECT_EQ(plat::gdi::FontBaseUnits(sans).cy, 13);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

TEST_F(Gdi, FacesComeFromFontFilesAndMapAnsiBytes) {
    // Without a font file the faces fall back to boxes of the same size,
    // which would pass every measure above; the files must be there.
    EXPECT_FALSE(plat::gdi::SystemFace().file.empty());
    EXPECT_FALSE(plat::gdi::FaceFor("MS Sans Serif", 8).file.empty());
    // An accented letter of the ANSI set has a glyph of its own; a code the
    // set leaves undefined shows the default glyph.
    MemoryCanvas accent(20, 16), undefined(20, 16);
    TextOut(accent.dc, 0, 0, "\xE9", 1);
    TextOut(undefined.dc, 0, 0, "\x81", 1);
    // If the accented letter had no glyph of its own, both canvases would show the default glyph
    // and be equal.
    EXPECT_NE(accent.Picture(20, 16, kWhite), undefined.Picture(20, 16, kWhite));
}

TEST_F(Gdi, OpaqueWhiteTextOnBlackCoversExactlyItsExtent) {
    const int w = 200, h = 40;
    MemoryCanvas c(w, h, kRed);
    SetTextColor(c.dc, kWhite);
    SetBkColor(c.dc, kBlack);
    SetBkMode(c.dc, OPAQUE);
    // The doubled backslashes are C++ escapes: the text holds two of them, and strlen counts them
    // as two characters.
    const char* text = "Can't Find File: \\ssquil.ssv";
    DWORD extent = GetTextExtent(c.dc, text, INT(std::strlen(text)));
    ASSERT_TRUE(TextOut(c.dc, 7, 5, text, INT(std::strlen(text))));
    // Opaque text paints its whole cell, so whatever is no longer red is the cell. That makes the
    // box comparable with the measured extent, blank margins of the letters included.
    RECT box = InkBox(c, w, h, kRed);
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right - box.left, Width(extent));
    EXPECT_EQ(box.bottom - box.top, Height(extent));
    // Only the two colours inside the cell, ink and background both present,
    // never a blend of them.
    int white = CountColor(c, box, kWhite), black = CountColor(c, box, kBlack);
    // The two counts add up to the area of the cell, so no pixel has a third colour, such as a
    // smoothed edge would leave.
    EXPECT_EQ(white + black, Width(extent) * Height(extent));
    // A loose lower bound: enough ink to show that letters were drawn, without fixing their exact
    // shapes.
    EXPECT_GT(white, 50);
    EXPECT_GT(black, white);
}

TEST_F(Gdi, TransparentTextLeavesTheBackgroundAndDrawsTheSameInk) {
    const int w = 120, h = 20;
    MemoryCanvas opaque(w, h, kRed), clear(w, h, kRed);
    for (MemoryCanvas* c : {&opaque, &clear}) {
        SetTextColor(c->dc, kWhite);
        SetBkColor(c->dc, kBlack);
    }
    // The other canvas keeps the default mode, which is OPAQUE.
    SetBkMode(clear.dc, TRANSPARENT);
    TextOut(opaque.dc, 2, 2, "Tessaly", 7);
    TextOut(clear.dc, 2, 2, "Tessaly", 7);
    EXPECT_EQ(CountColor(clear, RECT{0, 0, w, h}, kBlack), 0);
    // Compares just whether a pixel is ink, because around the letters one canvas is black and the
    // other still red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(opaque.at(x, y) == kWhite, clear.at(x, y) == kWhite) << x << "," << y;
}

TEST_F(Gdi, LineFeedIsMeasuredAndDrawnAsTheDefaultGlyphOnTheSameLine) {
    MemoryCanvas c(200, 40);
    const char* text = "Unkown Error: 2.\nX";
    // The counts are characters: 16 up to the full stop, 17 with the line feed, 18 with the X.
    DWORD withFeed = GetTextExtent(c.dc, text, 18);
    DWORD before = GetTextExtent(c.dc, text, 16);
    DWORD feed = GetTextExtent(c.dc, "\n", 1);
    DWORD undefinedByte = GetTextExtent(c.dc, "\x81", 1);   // no character in the ANSI set
    EXPECT_EQ(Height(withFeed), 16);                        // still one line
    EXPECT_GT(Width(feed), 0);
    EXPECT_EQ(Width(feed), Width(undefinedByte));
    // The widths simply add up, so the line feed takes its own cell between the two parts and does
    // not restart the line.
    EXPECT_EQ(Width(withFeed), Width(before) + Width(feed) + Width(GetTextExtent(c.dc, "X", 1)));
    TextOut(c.dc, 0, 0, "\n", 1);
    RECT cell{0, 0, INT(Width(feed)), 16};
    EXPECT_GT(CountColor(c, cell, kBlack), 0);              // the default glyph shows ink
}

TEST_F(Gdi, DrawTextAlignsMeasuresAndWraps) {
    MemoryCanvas c(200, 60);
    SetBkMode(c.dc, TRANSPARENT);
    const int textWidth = Width(GetTextExtent(c.dc, "OK", 2));

    RECT calc{10, 10, 10, 10};
    // DT_CALCRECT measures without drawing: it sets the right and bottom edges from the text and
    // returns the height. The canvas therefore stays blank for the ink check that follows.
    EXPECT_EQ(DrawText(c.dc, "OK", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 16);
    EXPECT_EQ(calc.right - calc.left, textWidth);
    EXPECT_EQ(calc.bottom - calc.top, 16);

    RECT box{0, 0, 100, 40};
    DrawText(c.dc, "OK", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = InkBox(c, 200, 60, kWhite);
    // Bounds and not equalities, since a letter may leave blank columns or rows within its cell.
    // Vertically the cell starts at (40 - 16) / 2 = 12.
    EXPECT_GE(ink.left, (100 - textWidth) / 2);
    EXPECT_LE(ink.right, (100 - textWidth) / 2 + textWidth);
    EXPECT_GE(ink.top, 12);
    EXPECT_LE(ink.bottom, 12 + 16);

    // Two words that do not fit side by side take two lines.
    const char* words = "Password Protected";
    int both = Width(GetTextExtent(c.dc, words, 18));
    // One pixel too narrow for both words, so the break at the space is forced: two lines of 16
    // make 32.
    RECT narrow{0, 0, INT(both - 1), 0};
    EXPECT_EQ(DrawText(c.dc, words, -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 32);
    // The measured rectangle shrinks to the longest line, which is the second word.
    EXPECT_EQ(narrow.right, Width(GetTextExtent(c.dc, "Protected", 9)));
    // Exactly wide enough: text that just fits must not be broken.
    RECT wide{0, 0, INT(both), 0};
    EXPECT_EQ(DrawText(c.dc, words, -1, &wide, DT_CALCRECT | DT_WORDBREAK), 16);
}

TEST_F(Gdi, DrawTextUnderlinesTheMnemonicAndHidesItsAmpersand) {
    // The first two should differ by the underline alone; the third shows the same text with
    // prefix handling turned off.
    MemoryCanvas marked(120, 20), plain(120, 20), literal(120, 20);
    RECT r{0, 0, 120, 20};
    DrawText(marked.dc, "&Set Password...", -1, &r, DT_SINGLELINE);
    DrawText(plain.dc, "Set Password...", -1, &r, DT_SINGLELINE);
    DrawText(literal.dc, "&Set Password...", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRIC tm{};
    GetTextMetrics(marked.dc, &tm);
    // The mnemonic is the first letter, so its underline must lie within the width of the S.
    const int sWidth = Width(GetTextExtent(marked.dc, "S", 1));
    int differ = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
            if (marked.at(x, y) != plain.at(x, y)) {
                ++differ;
                EXPECT_LT(x, sWidth);             // only under the S
                EXPECT_GE(y, tm.tmAscent);        // below the baseline
            }
    // The checks in the loop run for differing pixels alone, so two equal pictures would pass them
    // without any underline.
    EXPECT_GT(differ, 0);
    RECT calc{0, 0, 0, 0};
    DrawText(literal.dc, "&&", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, Width(GetTextExtent(literal.dc, "&", 1)));   // "&&" shows one '&'
    // With DT_NOPREFIX the ampersand is drawn as an ordinary character, so the first cell holds
    // ink.
    EXPECT_NE(CountColor(literal, RECT{0, 0, INT(Width(GetTextExtent(literal.dc, "&", 1))), 20}, kBlack), 0);
}
