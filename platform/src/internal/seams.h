// seams.h - what the parts of the platform ask of one another beyond the
// public call interface.  Each function names the part that provides it.
#pragma once

#include <cstdint>
#include <vector>

#include "../../include/system16.h"
#include "surface.h"

namespace plat {

// --- USER core (platform/src/user) ----------------------------------------
// The parts of a window that show on the screen, in screen coordinates:
// its client area (client = true) or whole window, clipped by its ancestors'
// client areas and the screen, less every window above it in the z-order
// and, when clipChildren, less its own visible children.
std::vector<Rect> VisibleRects(HWND hwnd, bool client, bool clipChildren = true);
// Screen rectangles of a window and of its client area; false for no window.
bool WindowScreenRects(HWND hwnd, Rect* window, Rect* client);
// For BeginPaint: takes the window's pending update (client coordinates)
// and whether it asked for an erase, and validates it.  False when the
// window had nothing to update.
bool TakeUpdateRegion(HWND hwnd, Rect* update, bool* erase);
// Grows whenever any window is created, destroyed, moved, shown, hidden or
// restacked, so that cached clip regions can tell they are stale.
uint64_t LayoutVersion();
// The client rectangle a window of this style has inside windowRect
// (borders, dialog frame, caption).
Rect ClientRectForStyle(DWORD style, DWORD exStyle, const Rect& windowRect);

// The bare desktop that hiding, moving or destroying a window uncovers is
// painted by the system, not by the program: at the driver's next turn, or
// before anything reads the screen's pixels.  Paints what is pending now.
void FlushDesktopPaint();

// Registers a function that puts a part's state back to program start; the
// harness runs them all before each Session.
struct ResetHook {
    explicit ResetHook(void (*fn)());
};
void ResetSystem();

// --- GDI (platform/src/gdi) -----------------------------------------------
// Paints the desktop colour over the parts of r (screen coordinates) that
// no window covers.
void PaintDesktop(const Rect& r);
// The brush of a system colour (index COLOR_*); a stock object, never deleted.
HBRUSH SysColorBrush(INT index);
// A font by face name and point size ("System", "MS Sans Serif"); owned by
// GDI and shared, never deleted by the caller.
HFONT FontFor(const char* face, INT points);
// Average character width and height of a font: the dialog base units of
// a dialog that uses it.
SIZE FontBaseUnits(HFONT font);
// Drawing objects alive now (pens, brushes, bitmaps, fonts, DCs a program
// created and has not deleted), stock objects excluded.
int LiveGdiObjects();

// --- Dialogs (platform/src/dialog) ----------------------------------------
// Draws a window's frame and caption (WM_NCPAINT's default).
void PaintNonClient(HWND hwnd, bool active);
// Whether a window's system menu allows the command (a greyed Close does not).
bool SysCommandEnabled(HWND hwnd, UINT command);
// Shows a window's system menu under its system-menu box and lets the user
// choose from it (SC_MOUSEMENU, SC_KEYMENU); the choice is sent as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, bool byMouse);
// What the `windows` dump shows of a control beyond its window.
struct ControlDescription {
    bool isButton = false;
    int checked = 0;           // 0, 1, 2
    bool isDefault = false;    // a default push button
    bool isPassword = false;   // an edit that shows '*'
};
bool DescribeControl(HWND hwnd, ControlDescription* out);
// Runs the message-filter hooks for a message of a modal loop; true when a
// hook processed it, so the loop must skip it.
bool CallMessageFilter(LPMSG msg, INT code);

}  // namespace plat
