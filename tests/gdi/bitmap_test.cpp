// Bitmaps: .bmp resources loaded by name, blitted, and malformed files refused.
#include <cstring>

#include "gdi_fixture.h"
#include "platform/src/kernel/environment.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/kernel/reset.h"
#include "platform/src/gdi/system_objects.h"

using gditest::Gdi;
using gditest::MemoryCanvas;

namespace {

// MemoryCanvas fills itself with this colour by default, so a pixel that still reads kWhite after
// a blit was left alone.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Stores the low byte first, as .bmp fields are laid out: Put16(b, 28, 4) writes 04 00. Both at
// and at + 1 must lie inside b, since the vector is indexed, not grown.
void Put16(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// The same low-byte-first order over four bytes. A signed value passes through as two's
// complement, so uint32_t(-5) is stored as FB FF FF FF and can serve as a negative width or
// height.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The colour of palette entry i, and of a pixel (x, y) of the test pictures.
COLORREF Entry(int i) { return RGB(i * 16, 255 - i * 16, (i * 40) & 0xFF); }
// One step along a row adds 1 and one row down adds 3, so a picture that is shifted or upside down
// reads back wrong. (0, 0) gives 0, (0, 1) gives 3, and (15, 1) wraps from 18 to 2.
int IndexAt(int x, int y) { return (x + 3 * y) % 16; }

// A .bmp of w x h whose pixel (x, y) is palette entry IndexAt(x, y), or the
// colour Entry(IndexAt(x, y)) itself at 24 bits.
std::vector<unsigned char> MakeBmp(int w, int h, int bits, bool topDown = false) {
    // The depths with a palette get a full table: 2, 16 or 256 entries for 1, 4 or 8 bits. At 24
    // bits the pixels hold their own colours and the table is empty.
    const int entries = bits <= 8 ? (1 << bits) : 0;
    // Rows are padded to a multiple of four bytes. Seven pixels at 4 bits are 28 bits, and (28 +
    // 31) / 32 * 4 gives 4 bytes; nine pixels at 24 bits take 27 bytes and are padded to 28.
    const size_t stride = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per table
    // entry: 54 at 24 bits, 118 at 4 bits.
    const size_t offset = 14 + 40 + size_t(entries) * 4;
    // The zero fill matters twice: header fields not written below (compression, colours used)
    // must read as 0, and the 1-bit and 4-bit pixels are ORed into their bytes.
    std::vector<unsigned char> b(offset + stride * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    // A negative height is how the format says that the top row comes first.
    Put32(b, 22, uint32_t(topDown ? -h : h));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    for (int i = 0; i < entries; ++i) {
        // An 8-bit table has 256 entries but the pictures use 16 colours, so the colours repeat.
        // Pixel indices stay below 16.
        COLORREF c = Entry(i % 16);
        // Table entries are stored blue, green, red; the fourth byte stays 0.
        b[54 + size_t(i) * 4] = GetBValue(c);
        b[55 + size_t(i) * 4] = GetGValue(c);
        b[56 + size_t(i) * 4] = GetRValue(c);
    }
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last row first: with h = 5, picture row 0 goes to stored row
        // 4.
        unsigned char* row = b.data() + offset + stride * size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // This changes the index at 1 bit alone, where it keeps the index's lowest bit; at the
            // other depths IndexAt is already in range.
            int i = IndexAt(x, y) % (entries ? entries : 16);
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 0 shifts by 7, x = 7 by 0, and x = 8
            // starts the next byte.
            case 1: row[x / 8] |= uint8_t(i << (7 - x % 8)); break;
            // Two pixels share a byte, the even x in the high half.
            case 4: row[x / 2] |= uint8_t((x % 2) ? i : i << 4); break;
            case 8: row[x] = uint8_t(i); break;
            case 24: {
                COLORREF c = Entry(i);
                row[x * 3] = GetBValue(c);
                row[x * 3 + 1] = GetGValue(c);
                row[x * 3 + 2] = GetRValue(c);
                break;
            }
            }
        }
    }
    return b;
}

// A module whose resource script names one bitmap, "Logo", from bytes.
struct BitmapModule {
    // Owns the storage that file points into, so it must not be resized once the constructor has
    // run.
    std::vector<unsigned char> bytes;
    plat::ModuleFile file{};
    plat::ModuleImage image{};
    HINSTANCE instance = 0;
    // image points to file, and file to bytes, both inside this object. A copy or a move would
    // carry pointers into the old one, so the tests keep a module as a local for as long as they
    // load from it.
    explicit BitmapModule(std::vector<unsigned char> b) : bytes(std::move(b)) {
        file = plat::ModuleFile{"logo.bmp", bytes.data(), bytes.size()};
        image.name = "BMPTEST";
        image.description = "bitmap test";
        // The quoted file name must match the name given to file above, since it ties the resource
        // to its bytes.
        image.resourceScript = "Logo BITMAP \"logo.bmp\"\n";
        image.files = &file;
        image.fileCount = 1;
        instance = plat::kernel::RegisterModuleInstance(image);
    }
};

}  // namespace

TEST_F(Gdi, FourBitBitmapBlitsAtAnOffset) {
    BitmapModule module(MakeBmp(7, 5, 4));
    HBITMAP logo = LoadBitmap(module.instance, "LOGO");   // names match ignoring case
    ASSERT_NE(logo, 0);
    BITMAP bm{};
    GetObject(logo, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);

    MemoryCanvas target(20, 12);
    HDC memory = CreateCompatibleDC(target.dc);
    HBITMAP old = SelectObject(memory, logo);
    ASSERT_TRUE(BitBlt(target.dc, 9, 4, 7, 5, memory, 0, 0, SRCCOPY));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The picture's 7 x 5 pixels land on x 9 to 15 and y 4 to 8. The target is larger on
            // each side, so a blit that spills over shows as a pixel that is not white.
            bool inside = x >= 9 && x < 16 && y >= 4 && y < 9;
            COLORREF want = inside ? Entry(IndexAt(x - 9, y - 4)) : kWhite;
            ASSERT_EQ(target.at(x, y), want) << x << "," << y;
        }
    // The bitmap has to leave the DC first, because DeleteObject fails on a selected object.
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(logo));
}

TEST_F(Gdi, BitmapDepthsAndRowOrdersDecodeAlike) {
    struct Case {
        int bits;
        bool topDown;
        int colours;   // distinct palette entries the picture can show
    };
    // The width of 9 leaves padding at the end of a row at each of these depths, so a decoder that
    // ignores the stride fails from the second row on.
    for (Case k : {Case{1, false, 2}, Case{4, true, 16}, Case{8, false, 16}, Case{8, true, 16}, Case{24, false, 16},
                   Case{24, true, 16}}) {
        SCOPED_TRACE(testing::Message() << k.bits << " bits, top-down " << k.topDown);
        // Each pass registers a module under the same name and BitmapModule does not undo that, so
        // each case starts from a fresh platform.
        plat::kernel::ResetSystem();
        BitmapModule module(MakeBmp(9, 4, k.bits, k.topDown));
        HBITMAP logo = LoadBitmap(module.instance, "logo");
        ASSERT_NE(logo, 0);
        HDC memory = CreateCompatibleDC(0);
        SelectObject(memory, logo);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(GetPixel(memory, INT(x), INT(y)), Entry(IndexAt(x, y) % k.colours));
        // The logo is still selected here; deleting the DC lets go of it, so that DeleteObject can
        // succeed.
        DeleteDC(memory);
        DeleteObject(logo);
    }
}

TEST_F(Gdi, MalformedBitmapsAreRefused) {
    struct Case {
        const char* what;
        size_t at;        // where to write
        int size;         // 2 or 4 bytes, 0 to cut the file at `at`
        uint32_t value;
    };
    // Each case damages one thing in a valid 7 x 5, 4-bit file, at the offsets MakeBmp writes. The
    // overflowing width shows the arithmetic: 0x40000000 pixels of 4 bits are 2^32 bits, which
    // wraps to 0 in 32 bits. 17 colours is one more than 4 bits can index.
    const Case cases[] = {
        {"signature", 0, 2, 0x4D42 + 1},
        {"truncated pixels", 100, 0, 0},
        {"truncated header", 30, 0, 0},
        {"pixel offset past the end", 10, 4, 0xFFFFFFF0u},
        {"pixel offset inside the header", 10, 4, 20},
        {"header size larger than the file", 14, 4, 0x7FFFFFFF},
        {"zero width", 18, 4, 0},
        {"negative width", 18, 4, uint32_t(-5)},
        {"huge height", 22, 4, 0x7FFFFFFF},
        {"width whose rows overflow", 18, 4, 0x40000000},
        {"two planes", 26, 2, 2},
        {"unsupported depth", 28, 2, 3},
        {"compressed", 30, 4, 2},
        {"more colours than the depth has", 46, 4, 17},
        {"colour table past the end", 46, 4, 0x10000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        plat::kernel::ResetSystem();
        std::vector<unsigned char> bytes = MakeBmp(7, 5, 4);
        if (k.size == 0) bytes.resize(k.at);
        else if (k.size == 2) Put16(bytes, k.at, k.value);
        else Put32(bytes, k.at, k.value);
        BitmapModule module(bytes);
        EXPECT_EQ(LoadBitmap(module.instance, "logo"), 0);
        // A refusal must also clean up: an object made before the bad field was noticed would be
        // counted here.
        EXPECT_EQ(plat::gdi::LiveGdiObjects(), 0);
    }
}

TEST_F(Gdi, LoadBitmapFailsForMissingNamesAndInjectedFaults) {
    BitmapModule module(MakeBmp(4, 4, 4));
    EXPECT_EQ(LoadBitmap(module.instance, "NOSUCH"), 0);
    EXPECT_EQ(LoadBitmap(0, "logo"), 0);
    // A default FaultPlan makes the next call fail and is then used up, so the same call succeeds
    // the second time.
    plat::kernel::ArmFault(plat::kernel::Fault::LoadBitmap, plat::kernel::FaultPlan{});
    EXPECT_EQ(LoadBitmap(module.instance, "logo"), 0);
    HBITMAP again = LoadBitmap(module.instance, "logo");
    EXPECT_NE(again, 0);
    DeleteObject(again);
}

TEST_F(Gdi, BlitsBetweenMonochromeAndColourFollowTheDcColours) {
    // A monochrome 8 x 1 bitmap: bits 1010 0000, 1 is white.
    const unsigned char bits[2] = {0xA0, 0x00};
    // The row needs one byte for its 8 pixels, but CreateBitmap takes rows of whole 16-bit words,
    // hence the second byte.
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
    HDC memory = CreateCompatibleDC(0);
    HBITMAP old = SelectObject(memory, mono);
    MemoryCanvas colour(8, 1);
    SetTextColor(colour.dc, RGB(255, 0, 0));    // black bits become the text colour
    SetBkColor(colour.dc, RGB(0, 0, 255));      // white bits the background colour
    BitBlt(colour.dc, 0, 0, 8, 1, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(colour.at(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(colour.at(2, 0), RGB(0, 0, 255));
    // Back into the monochrome bitmap: the source's background colour is
    // white, everything else black.
    SetBkColor(colour.dc, RGB(255, 0, 0));
    BitBlt(memory, 0, 0, 8, 1, colour.dc, 0, 0, SRCCOPY);
    // The round trip inverts the picture: pixel 0 had become blue, which is not the background
    // colour now, and pixel 1 had become red, which is.
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(memory, 1, 0), RGB(255, 255, 255));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(mono);
}

TEST_F(Gdi, RasterOperationsCombineSourcePatternAndDestination) {
    struct Case {
        DWORD rop;
        COLORREF want;
    };
    // The values differ in each channel, so swapped channels or operands show. For red, 0xF0 ^
    // 0xCC is 0x3C, 0xF0 & 0xCC is 0xC0 and 0xF0 | 0xCC is 0xFC.
    const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0xCC, 0xCC, 0xCC), pat = RGB(0x12, 0x34, 0x56);
    const Case cases[] = {
        {SRCCOPY, src},
        {SRCINVERT, RGB(0xF0 ^ 0xCC, 0x0F ^ 0xCC, 0x55 ^ 0xCC)},
        {SRCAND, RGB(0xF0 & 0xCC, 0x0F & 0xCC, 0x55 & 0xCC)},
        {SRCPAINT, RGB(0xF0 | 0xCC, 0x0F | 0xCC, 0x55 | 0xCC)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
        {DSTINVERT, RGB(0x33, 0x33, 0x33)},
        {PATCOPY, pat},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
    };
    MemoryCanvas source(2, 2, src);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.rop);
        // Each operation overwrites the destination, so it gets a new one; the source is read and
        // can be shared.
        MemoryCanvas target(2, 2, dst);
        HBRUSH brush = CreateSolidBrush(pat);
        HBRUSH old = SelectObject(target.dc, brush);
        BitBlt(target.dc, 0, 0, 2, 2, source.dc, 0, 0, k.rop);
        EXPECT_EQ(target.at(1, 1), k.want);
        SelectObject(target.dc, old);
        DeleteObject(brush);
    }
    MemoryCanvas target(3, 1, dst);
    // The middle pixel of three is inverted (0xCC becomes 0x33), and its left neighbour shows that
    // the width is respected.
    EXPECT_TRUE(PatBlt(target.dc, 1, 0, 1, 1, DSTINVERT));
    EXPECT_EQ(target.at(0, 0), dst);
    EXPECT_EQ(target.at(1, 0), RGB(0x33, 0x33, 0x33));
    EXPECT_FALSE(PatBlt(target.dc, 0, 0, 1, 1, SRCCOPY));   // a pattern operation has no source
}
