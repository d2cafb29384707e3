// icons.cpp - the system's icons (application, hand, question,
// exclamation, asterisk): 32 x 32 pictures made of simple shapes and small
// letter patterns, drawn pixel by pixel with GDI.  Modules carry no icons of
// their own here, so loading one by a module's number finds nothing.
#include <cmath>

#include "../internal/seams.h"
#include "dialog_internal.h"

namespace plat::dlg {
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

COLORREF Hand(int x, int y) {
    COLORREF c = Disc(x, y, kRed, kBlack);
    if (c != kRed) return c;
    // A white cross: the two diagonals, three pixels thick.
    int d1 = x - y, d2 = x + y - (kIconSize - 1);
    bool inner = Radius(x, y) < 10.0;
    if (inner && (std::abs(d1) <= 2 || std::abs(d2) <= 2)) return kWhite;
    return kRed;
}

COLORREF Exclamation(int x, int y) {
    // A triangle standing on its base, apex at the top centre.
    constexpr int top = 2, bottom = 29;
    if (y < top || y > bottom) return kClear;
    double half = (y - top + 1) * 15.0 / (bottom - top + 1);
    double dx = std::abs(x + 0.5 - kIconSize / 2.0);
    if (dx > half) return kClear;
    if (dx > half - 1.8 || y >= bottom - 1) return kBlack;
    if (GlyphAt(kGlyphBang, x, y, 11, 10)) return kBlack;
    return kYellow;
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

}  // namespace plat::dlg

using namespace plat::dlg;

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
