// nonclient.cpp - a window's frame and caption: the border, the thick
// frame of a dialog, the caption bar with the title centred, the
// system-menu box and the minimize and maximize boxes.
#include <algorithm>
#include <string>

#include "nonclient.h"

#include "metrics.h"
#include "layout.h"
#include "system_draw.h"
#include "window.h"

namespace plat::user {
namespace {

// Draws the part of a window outside its client area, sized by the gap between the window and
// client rectangles. PaintNonClient takes a window DC and works inwards: the frame, the caption
// bar, the boxes, then the title in the room the boxes leave. Later steps paint over earlier ones,
// so their order matters. The helpers keep no state and take coordinates from the window's
// top-left corner, with colours mostly as COLOR_ indexes.
void Line(HDC hdc, int l, int t, int r, int b, INT color) { FillSolid(hdc, l, t, r, b, color); }

// A frame band of width n around (0, 0, w, h): black outside and inside,
// the band colour between.
void Band(HDC hdc, int w, int h, int n, INT color) {
    Line(hdc, 0, 0, w, n, color);
    Line(hdc, 0, h - n, w, h, color);
    Line(hdc, 0, 0, n, h, color);
    Line(hdc, w - n, 0, w, h, color);
    RECT outer{0, 0, INT(w), INT(h)};
    FrameRect(hdc, &outer, user::SysColorBrush(COLOR_WINDOWFRAME));
    if (n >= 2) {
        // The inner line is the band's own last pixel, not one beyond it: with n = 4 and w = 100
        // it runs down columns 3 and 96. A band 1 pixel wide has no room for it.
        RECT inner{INT(n - 1), INT(n - 1), INT(w - n + 1), INT(h - n + 1)};
        FrameRect(hdc, &inner, user::SysColorBrush(COLOR_WINDOWFRAME));
    }
}

// Each row is 2 * half + 1 pixels wide, centred on cx: 4 rows pointing up give widths 1, 3, 5, 7,
// and pointing down the reverse.
void Triangle(HDC hdc, int cx, int top, int rows, bool up) {
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < rows; ++i) {
        int half = up ? i : rows - 1 - i;
        for (int x = cx - half; x <= cx + half; ++x) SetPixel(hdc, x, top + i, ink);
    }
}

// The arrow scales with the box: size 19 gives 4 rows starting 7 pixels down. Any value of arrows
// but 0 and 1 leaves the face blank.
void CaptionButton(HDC hdc, int left, int top, int size, int arrows) {
    RECT box{INT(left), INT(top), INT(left + size), INT(top + size)};
    FillRect(hdc, &box, user::SysColorBrush(COLOR_BTNFACE));
    RECT bevel = box;
    InflateRect(&bevel, -1, -1);
    DrawBevel(hdc, bevel, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, 1);
    Line(hdc, left, top, left + 1, top + size, COLOR_WINDOWFRAME);
    int cx = left + size / 2, rows = std::max(2, size / 4);
    if (arrows == 0) Triangle(hdc, cx, top + (size - rows) / 2, rows, false);      // minimize
    if (arrows == 1) Triangle(hdc, cx, top + (size - rows) / 2, rows, true);       // maximize
}

void SystemMenuBox(HDC hdc, int left, int top, int size, bool dialog) {
    RECT box{INT(left), INT(top), INT(left + size), INT(top + size)};
    FillRect(hdc, &box, user::SysColorBrush(COLOR_BTNFACE));
    Line(hdc, left + size - 1, top, left + size, top + size, COLOR_WINDOWFRAME);
    // The bar: a long one for windows, a short one for dialogs.
    int barW = dialog ? size / 2 : size * 2 / 3;
    // With size 19 the bar is 3 high and 12 wide, or 9 wide for a dialog.
    int barH = std::max(3, size / 6);
    int bx = left + (size - barW) / 2, by = top + (size - barH) / 2;
    // The shadow goes first, one pixel right and down, so the bar then hides all but its right and
    // bottom edges.
    Line(hdc, bx + 1, by + 1, bx + barW + 1, by + barH + 1, COLOR_BTNSHADOW);
    RECT bar{INT(bx), INT(by), INT(bx + barW), INT(by + barH)};
    FillRect(hdc, &bar, user::SysColorBrush(COLOR_WINDOW));
    FrameRect(hdc, &bar, user::SysColorBrush(COLOR_WINDOWFRAME));
}

}  // namespace
}  // namespace plat::user

namespace plat::user {

void MarkDialogWindow(HWND hwnd) {
    if (user::Window* w = user::Find(hwnd)) w->dialog = true;
}

// Either sign is enough: the mark, or the class name compared without regard to case.
bool IsDialogWindow(HWND hwnd) {
    user::Window* w = user::Find(hwnd);
    return w && (w->dialog || lstrcmpi(w->cls->name.c_str(), kDialogClassName) == 0);
}

void PaintNonClient(HWND hwnd, bool active) {
    using namespace user;
    Rect window, client;
    if (!WindowScreenRects(hwnd, &window, &client)) return;
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    int w = window.width(), h = window.height();
    int left = client.left - window.left, top = client.top - window.top;
    // Without a left or top inset there is no frame or caption to draw. All early returns come
    // before or at GetWindowDC, so a DC once obtained reaches ReleaseDC.
    if (w <= 0 || h <= 0 || (left <= 0 && top <= 0)) return;
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc) return;

    // WS_CAPTION holds both the WS_BORDER and WS_DLGFRAME bits, so WS_DLGFRAME counts here only
    // without WS_BORDER.
    bool dialogFrame = (ex & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    int frame = std::max(0, left);
    if (frame == 1) {
        RECT all{0, 0, INT(w), INT(h)};
        FrameRect(hdc, &all, user::SysColorBrush(COLOR_WINDOWFRAME));
    } else if (frame > 1) {
        INT band = COLOR_WINDOWFRAME;
        if (dialogFrame) band = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
        else if (style & WS_THICKFRAME) band = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        Band(hdc, w, h, frame, band);
    }

    int capTop = frame > 1 ? frame - 1 : frame;     // the caption shares the frame's inner line
    int capBottom = top - 1;                        // a black line under the caption
    // With left 4 and top 23, the bar fills rows 3 to 21 (capH 19), the black line is row 22, and
    // the client area starts at row 23.
    if (caption && capBottom > capTop) {
        int capLeft = capTop, capRight = w - capTop;
        int capH = capBottom - capTop;
        Line(hdc, capLeft, capTop, capRight, capBottom, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        Line(hdc, capLeft, capBottom, capRight, capBottom + 1, COLOR_WINDOWFRAME);
        int textLeft = capLeft, textRight = capRight;
        if (style & WS_SYSMENU) {
            SystemMenuBox(hdc, capLeft, capTop, capH, dialogFrame || IsDialogWindow(hwnd));
            textLeft += capH;
        }
        if (!(style & WS_CHILD) && !dialogFrame) {
            if (style & WS_MAXIMIZEBOX) {
                // The boxes are capH square and stack leftwards from the right end, so maximize
                // stays outermost; without it, minimize takes that place.
                textRight -= capH;
                CaptionButton(hdc, textRight, capTop, capH, 1);
            }
            if (style & WS_MINIMIZEBOX) {
                textRight -= capH;
                CaptionButton(hdc, textRight, capTop, capH, 0);
            }
        }
        std::string title = WindowText(hwnd);
        if (!title.empty()) {
            HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
            DWORD extent = GetTextExtent(hdc, title.c_str(), INT(title.size()));
            // A title wider than its bar is cut at the end rather than drawn over the boxes.
            while (title.size() > 1 && int(LOWORD(extent)) > textRight - textLeft) {
                // At least one character stays, even if it does not fit.
                title.pop_back();
                extent = GetTextExtent(hdc, title.c_str(), INT(title.size()));
            }
            int tw = LOWORD(extent), th = HIWORD(extent);
            // The title is centred between the boxes, not on the window; the max keeps an overlong
            // one from starting left of textLeft.
            int tx = textLeft + std::max(0, (textRight - textLeft - tw) / 2);
            int ty = capTop + (capH - th) / 2;
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            TextOut(hdc, tx, ty, title.c_str(), INT(title.size()));
            SelectObject(hdc, oldFont);
        }
    }
    ReleaseDC(hwnd, hdc);
}

}  // namespace plat::user
