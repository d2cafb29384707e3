// icons.cpp - the system's icons (application, hand, question,
// exclamation, asterisk): 32 x 32 pictures made of simple shapes and small
// letter patterns, drawn pixel by pixel with GDI.  Modules carry no icons of
// their own here, so loading one by a module's number finds nothing.
#include <cmath>

#include "dialog_internal.h"

namespace plat::dialog {
namespace {

constexpr int kIconSize = 32;
constexpr HICON kIconBase = 0x3F00;     // handles of the system icons: base + 1 ... base + 5
constexpr WORD kFirstSystemIcon = 32512;
constexpr int kSystemIconCount = 5;     // application, hand, question, exclamation, asterisk
constexpr COLORREF kClear = 0xFF000000; // a pixel that is not drawn

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(192, 0, 0);
constexpr COLORREF kYellow = RGB(255, 224, 0);
constexpr COLORREF kBlue = RGB(0, 0, 160);
constexpr COLORREF kTeal = RGB(0, 128, 128);

// Letter patterns, 5 wide and 9 high, drawn two pixels per dot.
constexpr const char* kGlyphBang[9] = {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#..", "..#.."};
constexpr const char* kGlyphI[9] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."};
constexpr const char* kGlyphQuestion[9] = {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#..", "..#.."};

// The letters of the stop sign, 5 wide and 7 high, one pixel per dot.
constexpr const char* kGlyphStop[4][7] = {
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}};

bool GlyphAt(const char* const* glyph, int x, int y, int left, int top) {
    int gx = (x - left) / 2, gy = (y - top) / 2;
    if (x < left || y < top || gx >= 5 || gy >= 9) return false;
    return glyph[gy][gx] == '#';
}

// Distance from the centre of the icon.
double Radius(int x, int y) {
    double dx = x + 0.5 - kIconSize / 2.0, dy = y + 0.5 - kIconSize / 2.0;
    return std::sqrt(dx * dx + dy * dy);
}

COLORREF Disc(int x, int y, COLORREF fill, COLORREF outline) {
    double r = Radius(x, y);
    if (r > 15.0) return kClear;
    if (r > 13.5) return outline;
    return fill;
}

// Inside an octagon of the given half-width, centred in the icon.
bool InOctagon(int x, int y, double half) {
    double dx = std::abs(x + 0.5 - kIconSize / 2.0), dy = std::abs(y + 0.5 - kIconSize / 2.0);
    return dx <= half && dy <= half && dx + dy <= half * 1.42;
}

// The hand: a red stop sign with a white rim and the word in white letters.
COLORREF Hand(int x, int y) {
    if (!InOctagon(x, y, 15.5)) return kClear;
    if (!InOctagon(x, y, 14.5)) return kBlack;
    if (!InOctagon(x, y, 13.0)) return kWhite;
    constexpr int wordLeft = 5, wordTop = 12, letterStep = 6;
    int gx = x - wordLeft, gy = y - wordTop;
    if (gx >= 0 && gy >= 0 && gy < 7 && gx < 4 * letterStep - 1 && gx % letterStep < 5 &&
        kGlyphStop[gx / letterStep][gy][gx % letterStep] == '#')
        return kWhite;
    return kRed;
}

// The exclamation: a black mark on a yellow disc.
COLORREF Exclamation(int x, int y) {
    COLORREF c = Disc(x, y, kYellow, kBlack);
    if (c != kYellow) return c;
    return GlyphAt(kGlyphBang, x, y, 11, 7) ? kBlack : kYellow;
}

COLORREF Asterisk(int x, int y) {
    COLORREF c = Disc(x, y, kBlue, kBlack);
    if (c != kBlue) return c;
    return GlyphAt(kGlyphI, x, y, 11, 7) ? kWhite : kBlue;
}

COLORREF Question(int x, int y) {
    COLORREF c = Disc(x, y, kTeal, kBlack);
    if (c != kTeal) return c;
    return GlyphAt(kGlyphQuestion, x, y, 11, 7) ? kWhite : kTeal;
}

COLORREF Application(int x, int y) {
    if (x < 2 || x > 29 || y < 4 || y > 27) return kClear;
    if (x == 2 || x == 29 || y == 4 || y == 27 || y == 10) return kBlack;
    return y < 10 ? kBlue : kWhite;
}

COLORREF IconPixel(int index, int x, int y) {
    switch (index) {
    case 0: return Application(x, y);
    case 1: return Hand(x, y);
    case 2: return Question(x, y);
    case 3: return Exclamation(x, y);
    case 4: return Asterisk(x, y);
    default: return kClear;
    }
}

int IndexOf(HICON icon) {
    int i = int(icon) - int(kIconBase) - 1;
    return (i >= 0 && i < kSystemIconCount) ? i : -1;
}

}  // namespace

bool IconSize(HICON icon, SIZE* size) {
    if (IndexOf(icon) < 0) return false;
    *size = SIZE{kIconSize, kIconSize};
    return true;
}

}  // namespace plat::dialog

using namespace plat::dialog;

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    // Modules carry no icon resources here: only the system's own icons load.
    if (instance != 0 || !IS_INTRESOURCE(name)) return 0;
    int index = int(WORD(uintptr_t(name))) - int(kFirstSystemIcon);
    if (index < 0 || index >= kSystemIconCount) return 0;
    return HICON(kIconBase + 1 + index);
}

BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon) {
    int index = IndexOf(icon);
    if (index < 0 || !hdc) return FALSE;
    for (int py = 0; py < kIconSize; ++py) {
        for (int px = 0; px < kIconSize; ++px) {
            COLORREF c = IconPixel(index, px, py);
            if (c != kClear) SetPixel(hdc, x + px, y + py, c);
        }
    }
    return TRUE;
}
