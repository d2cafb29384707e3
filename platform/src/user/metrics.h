// metrics.h - the sizes and colours of the system's screen elements, in one
// place: the frame and caption of a window by its style (ClientRectForStyle),
// GetSystemMetrics, GetSysColor and the system-colour brushes.  The values are those of the old VGA display driver.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

constexpr INT kBorder = 1;          // SM_CXBORDER, SM_CYBORDER: WS_BORDER
constexpr INT kDlgFrame = 4;        // SM_CXDLGFRAME, SM_CYDLGFRAME: a dialog frame
constexpr INT kThickFrame = 4;      // SM_CXFRAME, SM_CYFRAME: WS_THICKFRAME
constexpr INT kCaption = 20;        // SM_CYCAPTION: the caption bar with the line under it
constexpr INT kScrollArrow = 17;    // SM_CXVSCROLL, SM_CYHSCROLL
constexpr INT kIcon = 32;
constexpr INT kCursor = 32;
constexpr INT kMenuBar = 18;
constexpr INT kSizeBox = 18;        // SM_CXSIZE, SM_CYSIZE: caption buttons
constexpr INT kMinTrackX = 100;
constexpr INT kMinTrackY = 24;
constexpr INT kDoubleClickBox = 4;  // SM_CXDOUBLECLK, SM_CYDOUBLECLK
constexpr uint32_t kDoubleClickMs = 500;

struct FrameInsets {
    INT left = 0, top = 0, right = 0, bottom = 0;
    INT frame = 0;      // the width of the frame on every side
    INT caption = 0;    // the caption's height inside the frame (0 without one)
};

// A window's frame by its style:
//   WS_EX_DLGMODALFRAME, WS_DLGFRAME without WS_BORDER, or DS_MODALFRAME on a
//   window that is not a child: the dialog frame, 4 px on each side;
//   WS_THICKFRAME: 4 px; WS_BORDER (alone, or in WS_CAPTION): 1 px;
//   WS_CAPTION adds the caption: 19 px more at the top (SM_CYCAPTION less the
//   border line the caption shares with the frame).
FrameInsets FrameFor(DWORD style, DWORD exStyle);

// The brush of a system colour (index COLOR_*), one per colour, made on
// first use; a stock object, never deleted.  0 for an index out of range.
HBRUSH SysColorBrush(INT index);

}  // namespace plat::user
