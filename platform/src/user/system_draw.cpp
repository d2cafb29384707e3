// system_draw.cpp - the drawing the system's own windows share: frames,
// the system menu and the standard controls.
#include "system_draw.h"

#include <string>

#include "metrics.h"

namespace plat::user {

// Paints solid rectangles, two-tone edges and text lines with an underlined mnemonic, all in
// system colours. Measuring and drawing strip the '&' marks through the same helper, so a width
// measured with the same prefix setting fits the text drawn. Edges and underlines are built from
// one-pixel solid fills, and an empty or inverted rectangle is dropped before it reaches FillRect.
void FillSolid(HDC hdc, int left, int top, int right, int bottom, INT sysColor) {
    if (right <= left || bottom <= top) return;
    RECT r{INT(left), INT(top), INT(right), INT(bottom)};
    FillRect(hdc, &r, user::SysColorBrush(sysColor));
}

void DrawBevel(HDC hdc, RECT r, INT light, INT dark, int width) {
    // Each pass draws one ring and shrinks the by-value copy of r. The light strips stop a pixel
    // short, so for 0,0,10,10 the corners at (9,0) and (0,9) come out dark.
    for (int i = 0; i < width; ++i) {
        FillSolid(hdc, r.left, r.top, r.right - 1, r.top + 1, light);        // top
        FillSolid(hdc, r.left, r.top, r.left + 1, r.bottom - 1, light);      // left
        FillSolid(hdc, r.left, r.bottom - 1, r.right, r.bottom, dark);       // bottom
        FillSolid(hdc, r.right - 1, r.top, r.right, r.bottom, dark);         // right
        InflateRect(&r, -1, -1);
    }
}

namespace {

// Strips the '&' marks; *mark receives the index of the underlined
// character in the result, or -1.
std::string StripPrefix(const std::string& text, int* mark) {
    std::string out;
    *mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone '&' at the very end stays as text. "A&&B&C" becomes "A&BC" with the mark at 3;
        // later marks are stripped but not recorded.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && *mark < 0) *mark = int(out.size());
        }
        out += text[i];
    }
    return out;
}

int ExtentWidth(HDC hdc, const std::string& s, size_t n) {
    if (n == 0) return 0;
    return LOWORD(GetTextExtent(hdc, s.c_str(), INT(n)));
}

}  // namespace

int TextLineHeight(HDC hdc) {
    TEXTMETRIC tm{};
    // Falls back to 16 so that callers stacking lines still advance when the metrics can't be had.
    if (!GetTextMetrics(hdc, &tm) || tm.tmHeight <= 0) return 16;
    return tm.tmHeight + tm.tmExternalLeading;
}

SIZE MeasurePrefixed(HDC hdc, const char* text) {
    int mark = 0;
    std::string s = StripPrefix(text ? text : "", &mark);
    return SIZE{INT(ExtentWidth(hdc, s, s.size())), INT(TextLineHeight(hdc))};
}

void DrawPrefixed(HDC hdc, int x, int y, const char* text, INT sysColor, bool prefix) {
    std::string line = text ? text : "";
    int mark = -1;
    std::string s = prefix ? StripPrefix(line, &mark) : line;
    SetTextColor(hdc, GetSysColor(sysColor));
    SetBkMode(hdc, TRANSPARENT);
    if (!s.empty()) TextOut(hdc, x, y, s.c_str(), INT(s.size()));
    if (mark < 0) return;
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    // The underline spans the difference between two prefix widths, measured up to the marked
    // character and just past it.
    int x0 = x + ExtentWidth(hdc, s, size_t(mark));
    int x1 = x + ExtentWidth(hdc, s, size_t(mark) + 1);
    int uy = y + (tm.tmAscent > 0 ? tm.tmAscent + 1 : TextLineHeight(hdc) - 2);
    FillSolid(hdc, x0, uy, x1, uy + 1, sysColor);
}

int MeasurePrefixedWidth(HDC hdc, const std::string& text, bool prefix) {
    int mark = 0;
    std::string s = prefix ? StripPrefix(text, &mark) : text;
    return ExtentWidth(hdc, s, s.size());
}

char MnemonicOf(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        // Steps over both characters of "&&", so "Save && E&xit" yields 'X', the same letter
        // StripPrefix marks.
        if (p[1] == '&') { ++p; continue; }
        if (!p[1]) return 0;
        char c[2] = {p[1], 0};
        AnsiUpper(c);
        return c[0];
    }
    return 0;
}

std::string WindowText(HWND hwnd) {
    // Longer text is cut to 511 characters, as the terminator takes the last byte.
    char buffer[512];
    INT n = GetWindowText(hwnd, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? size_t(n) : 0);
}

}  // namespace plat::user
