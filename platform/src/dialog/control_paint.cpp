// control_paint.cpp - drawing shared by the controls, the frames and the
// message box: system-colour fills, bevels, the dotted focus mark, and text
// with mnemonic marks and word wrap.
#include <algorithm>
#include <string>
#include <vector>

#include "../gdi/system_objects.h"
#include "dialog_internal.h"

namespace plat::dlg {

HBRUSH ControlColors(HWND control, HDC hdc, WORD kind) {
    // The defaults the parent may change: black text on the window colour.
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(control);
    HBRUSH brush = 0;
    if (parent) brush = HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELONG(control, kind)));
    if (!brush) brush = SysColorBrush(COLOR_WINDOW);
    return brush;
}

void FillSolid(HDC hdc, int left, int top, int right, int bottom, INT sysColor) {
    if (right <= left || bottom <= top) return;
    RECT r{INT(left), INT(top), INT(right), INT(bottom)};
    FillRect(hdc, &r, SysColorBrush(sysColor));
}

void DrawBevel(HDC hdc, RECT r, INT light, INT dark, int width) {
    for (int i = 0; i < width; ++i) {
        FillSolid(hdc, r.left, r.top, r.right - 1, r.top + 1, light);        // top
        FillSolid(hdc, r.left, r.top, r.left + 1, r.bottom - 1, light);      // left
        FillSolid(hdc, r.left, r.bottom - 1, r.right, r.bottom, dark);       // bottom
        FillSolid(hdc, r.right - 1, r.top, r.right, r.bottom, dark);         // right
        InflateRect(&r, -1, -1);
    }
}

void DrawFocusDots(HDC hdc, const RECT& r) {
    COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(hdc, x, r.top, c);
        SetPixel(hdc, x, r.bottom - 1, c);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(hdc, r.left, y, c);
        SetPixel(hdc, r.right - 1, y, c);
    }
}

namespace {

// Strips the '&' marks; *mark receives the index of the underlined
// character in the result, or -1.
std::string StripPrefix(const std::string& text, int* mark) {
    std::string out;
    *mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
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

int LineHeight(HDC hdc) {
    TEXTMETRIC tm{};
    if (!GetTextMetrics(hdc, &tm) || tm.tmHeight <= 0) return 16;
    return tm.tmHeight + tm.tmExternalLeading;
}

}  // namespace

SIZE MeasurePrefixed(HDC hdc, const char* text) {
    int mark = 0;
    std::string s = StripPrefix(text ? text : "", &mark);
    return SIZE{INT(ExtentWidth(hdc, s, s.size())), INT(LineHeight(hdc))};
}

static void DrawLine(HDC hdc, int x, int y, const std::string& line, INT sysColor, bool prefix) {
    int mark = -1;
    std::string s = prefix ? StripPrefix(line, &mark) : line;
    SetTextColor(hdc, GetSysColor(sysColor));
    SetBkMode(hdc, TRANSPARENT);
    if (!s.empty()) TextOut(hdc, x, y, s.c_str(), INT(s.size()));
    if (mark < 0) return;
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int x0 = x + ExtentWidth(hdc, s, size_t(mark));
    int x1 = x + ExtentWidth(hdc, s, size_t(mark) + 1);
    int uy = y + (tm.tmAscent > 0 ? tm.tmAscent + 1 : LineHeight(hdc) - 2);
    FillSolid(hdc, x0, uy, x1, uy + 1, sysColor);
}

void DrawPrefixed(HDC hdc, int x, int y, const char* text, INT sysColor, bool prefix) {
    DrawLine(hdc, x, y, text ? text : "", sysColor, prefix);
}

// Breaks text into lines no wider than width: at line feeds, and between
// words; a word wider than a line is broken between characters.
std::vector<std::string> WrapText(HDC hdc, const std::string& text, int width, bool prefix) {
    std::vector<std::string> lines;
    auto widthOf = [&](const std::string& s) {
        int mark = 0;
        std::string shown = prefix ? StripPrefix(s, &mark) : s;
        return ExtentWidth(hdc, shown, shown.size());
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t wordEnd = para.find(' ', i);
            if (wordEnd == std::string::npos) wordEnd = para.size();
            std::string word = para.substr(i, wordEnd - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (widthOf(candidate) <= width || (line.empty() && widthOf(word) <= width)) {
                line = candidate;
            } else if (line.empty()) {
                // One word wider than the line: as many characters as fit.
                size_t n = 1;
                while (n < word.size() && widthOf(word.substr(0, n + 1)) <= width) ++n;
                lines.push_back(word.substr(0, n));
                i += n;
                continue;
            } else {
                lines.push_back(line);
                line.clear();
                continue;       // the word starts the next line
            }
            i = wordEnd;
            while (i < para.size() && para[i] == ' ') {
                if (i + 1 < para.size() && para[i + 1] == ' ') line += ' ';   // keep runs of blanks
                ++i;
            }
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

void DrawWrapped(HDC hdc, const RECT& r, const std::string& text, int align, INT sysColor, bool prefix,
                 bool wrap) {
    int width = r.right - r.left;
    std::vector<std::string> lines;
    if (wrap) {
        lines = WrapText(hdc, text, width, prefix);
    } else {
        size_t nl = text.find('\n');
        lines.push_back(nl == std::string::npos ? text : text.substr(0, nl));
    }
    int h = LineHeight(hdc);
    int y = r.top;
    for (const std::string& line : lines) {
        if (y >= r.bottom) break;
        int w = MeasurePrefixedWidth(hdc, line, prefix);
        int x = r.left;
        if (align == 1) x = r.left + (width - w) / 2;
        if (align == 2) x = r.right - w;
        DrawLine(hdc, x, y, line, sysColor, prefix);
        y += h;
    }
}

int MeasurePrefixedWidth(HDC hdc, const std::string& text, bool prefix) {
    int mark = 0;
    std::string s = prefix ? StripPrefix(text, &mark) : text;
    return ExtentWidth(hdc, s, s.size());
}

SIZE MeasureWrapped(HDC hdc, const std::string& text, int width) {
    std::vector<std::string> lines = WrapText(hdc, text, width, false);
    int w = 0;
    for (const auto& l : lines) w = std::max(w, MeasurePrefixedWidth(hdc, l, false));
    return SIZE{INT(w), INT(LineHeight(hdc) * int(lines.size()))};
}

char MnemonicOf(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') { ++p; continue; }
        if (!p[1]) return 0;
        char c[2] = {p[1], 0};
        AnsiUpper(c);
        return c[0];
    }
    return 0;
}

std::string WindowText(HWND hwnd) {
    char buffer[512];
    INT n = GetWindowText(hwnd, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? size_t(n) : 0);
}

HFONT SelectControlFont(HWND hwnd, HDC hdc) {
    HFONT font = HFONT(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!font) font = HFONT(GetStockObject(SYSTEM_FONT));
    return HFONT(SelectObject(hdc, font));
}

}  // namespace plat::dlg
