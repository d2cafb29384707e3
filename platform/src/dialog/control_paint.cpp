// control_paint.cpp - drawing shared by the controls and the message box:
// their colours, the dotted focus mark, and text with word wrap.
#include <algorithm>
#include <string>
#include <vector>

#include "../user/metrics.h"
#include "dialog_internal.h"

namespace plat::dialog {

HBRUSH ControlColors(HWND control, HDC hdc, WORD kind) {
    // The defaults the parent may change: black text on the window colour.
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(control);
    HBRUSH brush = 0;
    if (parent) brush = HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELONG(control, kind)));
    if (!brush) brush = user::SysColorBrush(COLOR_WINDOW);
    return brush;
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

// Breaks text into lines no wider than width: at line feeds, and between
// words; a word wider than a line is broken between characters.
std::vector<std::string> WrapText(HDC hdc, const std::string& text, int width, bool prefix) {
    std::vector<std::string> lines;
    auto widthOf = [&](const std::string& s) { return MeasurePrefixedWidth(hdc, s, prefix); };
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
    int h = TextLineHeight(hdc);
    int y = r.top;
    for (const std::string& line : lines) {
        if (y >= r.bottom) break;
        int w = MeasurePrefixedWidth(hdc, line, prefix);
        int x = r.left;
        if (align == 1) x = r.left + (width - w) / 2;
        if (align == 2) x = r.right - w;
        DrawPrefixed(hdc, x, y, line.c_str(), sysColor, prefix);
        y += h;
    }
}

SIZE MeasureWrapped(HDC hdc, const std::string& text, int width) {
    std::vector<std::string> lines = WrapText(hdc, text, width, false);
    int w = 0;
    for (const auto& l : lines) w = std::max(w, MeasurePrefixedWidth(hdc, l, false));
    return SIZE{INT(w), INT(TextLineHeight(hdc) * int(lines.size()))};
}

HFONT SelectControlFont(HWND hwnd, HDC hdc) {
    HFONT font = HFONT(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!font) font = HFONT(GetStockObject(SYSTEM_FONT));
    return HFONT(SelectObject(hdc, font));
}

}  // namespace plat::dialog
