// dc.h - a device context: where drawing goes (the screen, a window of
// it, or a memory bitmap), what it is clipped to, and the attributes the
// drawing calls read (objects, colours, mapping).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::gdi {

struct DcAttributes {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;             // memory DCs
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    INT bkMode = OPAQUE;
    INT polyFillMode = ALTERNATE;
    INT mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT windowExt{1, 1};
    POINT viewportOrg{0, 0};
    POINT viewportExt{1, 1};
    POINT position{0, 0};           // MoveTo/LineTo, logical
};

enum class DcKind {
    Screen,     // GetDC(0): the whole screen
    Client,     // GetDC(hwnd): the client area
    Window,     // GetWindowDC(hwnd): the whole window
    Paint,      // BeginPaint: the client area, cut to the update rectangle
    Memory,     // CreateCompatibleDC: a bitmap
};

struct Dc {
    DcKind kind = DcKind::Memory;
    HWND hwnd = 0;
    DcAttributes attrs;
    std::vector<DcAttributes> saved;   // SaveDC
    Rect paintRect;                    // Paint: the update rectangle, client coordinates
    // Where the window lies and what of it shows, as of layoutVersion.
    bool layoutKnown = false;
    uint64_t layoutVersion = 0;
    int originX = 0, originY = 0;      // the DC's (0, 0) on the screen
    std::vector<Rect> visible;         // screen coordinates
};

// Where a DC's drawing goes now.
struct Target {
    Surface* surface = nullptr;
    bool screen = false;
    bool mono = false;
    int originX = 0, originY = 0;      // device (0, 0) in surface pixels
    std::vector<Rect> clip;            // surface pixels
};

// A new DC of a kind with the default objects selected.
HDC NewDc(DcKind kind, HWND hwnd);
// Deselects its objects and frees the handle.
void FreeDc(HDC hdc);
std::optional<Target> TargetOf(Dc& dc);
// The bitmap object a memory DC draws into (nullptr for other DCs).
struct GdiObject;
GdiObject* BitmapOf(const Dc& dc);

// Mapping: logical to device coordinates of the DC (before the origin).
POINT ToDevice(const DcAttributes& a, int x, int y);
POINT ToLogical(const DcAttributes& a, int x, int y);
// Logical rectangle to device, sorted so that left <= right, top <= bottom
// when the mapping mirrors an axis.
Rect ToDeviceRect(const DcAttributes& a, int left, int top, int right, int bottom);

}  // namespace plat::gdi
