// metrics.cpp - GetSystemMetrics, GetSysColor, the system-colour brushes
// and the frames of windows.
#include "metrics.h"

#include <array>

#include "../internal/surface.h"
#include "../gdi/screen.h"
#include "../gdi/system_objects.h"
#include "../kernel/reset.h"

namespace plat::user {

FrameInsets FrameFor(DWORD style, DWORD exStyle) {
    FrameInsets f;
    bool child = (style & WS_CHILD) != 0;
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    // DS_MODALFRAME shares its bit with control styles, so it counts only on
    // a window that is not a child (a dialog).
    bool dlgFrame = (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME ||
                    (!child && (style & DS_MODALFRAME));
    if (dlgFrame) f.frame = kDlgFrame;
    else if (style & WS_THICKFRAME) f.frame = kThickFrame;
    else if (style & WS_BORDER) f.frame = kBorder;
    f.left = f.right = f.top = f.bottom = f.frame;
    if (caption) {
        f.caption = kCaption - kBorder;
        f.top += f.caption;
    }
    return f;
}

namespace {

constexpr INT kSysColorCount = COLOR_BTNHIGHLIGHT + 1;

std::array<HBRUSH, kSysColorCount>& Brushes() {
    static std::array<HBRUSH, kSysColorCount> brushes{};
    return brushes;
}

// The brushes go with GDI's objects when the system is reset.
void ResetBrushes() { Brushes() = {}; }
kernel::ResetHook g_resetBrushes(&ResetBrushes);

}  // namespace

HBRUSH SysColorBrush(INT index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    HBRUSH& h = Brushes()[size_t(index)];
    if (!h) h = gdi::MakeStockBrush(GetSysColor(index));
    return h;
}

namespace {
const bool g_brushesLent = (gdi::SetSysColorBrushSource(SysColorBrush), true);
}  // namespace

}  // namespace plat::user

using namespace plat::user;

INT GetSystemMetrics(INT index) {
    const plat::Surface& s = plat::gdi::TheScreen().surface;
    switch (index) {
    case SM_CXSCREEN: return INT(s.width);
    case SM_CYSCREEN: return INT(s.height);
    case SM_CXVSCROLL: return kScrollArrow;
    case SM_CYHSCROLL: return kScrollArrow;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: return kBorder;
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME: return kDlgFrame;
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXICON: return kIcon;
    case SM_CYICON: return kIcon;
    case SM_CXCURSOR: return kCursor;
    case SM_CYCURSOR: return kCursor;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFULLSCREEN: return INT(s.width);
    case SM_CYFULLSCREEN: return INT(s.height - kCaption);
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return kMinTrackX;
    case SM_CYMIN: return kMinTrackY;
    case SM_CXSIZE: return kSizeBox;
    case SM_CYSIZE: return kSizeBox;
    case SM_CXFRAME: return kThickFrame;
    case SM_CYFRAME: return kThickFrame;
    case SM_CXDOUBLECLK: return kDoubleClickBox;
    case SM_CYDOUBLECLK: return kDoubleClickBox;
    case SM_PENWINDOWS: return 0;     // there is no pen extension
    case SM_DBCSENABLED: return 0;
    default: return 0;
    }
}

DWORD GetSysColor(INT index) {
    // The system's standard colour scheme.
    static const COLORREF kColors[] = {
        RGB(192, 192, 192),   // COLOR_SCROLLBAR
        RGB(192, 192, 192),   // COLOR_BACKGROUND (the desktop)
        RGB(0, 0, 128),       // COLOR_ACTIVECAPTION
        RGB(255, 255, 255),   // COLOR_INACTIVECAPTION
        RGB(255, 255, 255),   // COLOR_MENU
        RGB(255, 255, 255),   // COLOR_WINDOW
        RGB(0, 0, 0),         // COLOR_WINDOWFRAME
        RGB(0, 0, 0),         // COLOR_MENUTEXT
        RGB(0, 0, 0),         // COLOR_WINDOWTEXT
        RGB(255, 255, 255),   // COLOR_CAPTIONTEXT
        RGB(192, 192, 192),   // COLOR_ACTIVEBORDER
        RGB(192, 192, 192),   // COLOR_INACTIVEBORDER
        RGB(255, 255, 255),   // COLOR_APPWORKSPACE
        RGB(0, 0, 128),       // COLOR_HIGHLIGHT
        RGB(255, 255, 255),   // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192),   // COLOR_BTNFACE
        RGB(128, 128, 128),   // COLOR_BTNSHADOW
        RGB(128, 128, 128),   // COLOR_GRAYTEXT
        RGB(0, 0, 0),         // COLOR_BTNTEXT
        RGB(0, 0, 0),         // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),   // COLOR_BTNHIGHLIGHT
    };
    if (index < 0 || index >= INT(sizeof kColors / sizeof kColors[0])) return 0;
    return kColors[index];
}
