// window.h - the USER core's model of windows and classes, shared by the
// files of platform/src/user and the harness.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::user {

struct WindowClass {
    std::string name;              // as registered
    UINT style = 0;
    WNDPROC proc = nullptr;
    INT clsExtra = 0;
    INT wndExtra = 0;
    HINSTANCE instance = 0;        // 0: a system class
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    ATOM atom = 0;
    bool registered = true;        // false once unregistered (windows may still use it)
};

struct Window {
    HWND hwnd = 0;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;               // the parent of a WS_CHILD window
    HWND owner = 0;                // the owner of a top-level window
    WORD id = 0;                   // a child's id (the menu argument of CreateWindow)
    std::string text;
    Rect rect;                     // relative to the parent's client area; screen for top level
    std::vector<BYTE> extra;       // cbWndExtra bytes
    std::vector<HWND> children;    // z-order, top first

    // Painting.
    bool hasUpdate = false;
    Rect update;                   // client coordinates, bounding box
    bool erase = false;
    bool ncPending = false;        // WM_NCPAINT before the next WM_PAINT

    bool destroying = false;
    bool dialog = false;           // the dialog manager made a dialog of it
    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visibleBit() const { return (style & WS_VISIBLE) != 0; }
    bool enabledBit() const { return (style & WS_DISABLED) == 0; }
};

// --- registry (window_registry.cpp) ------------------------------------
Window* Find(HWND hwnd);                       // null for no live window
HWND Adopt(std::unique_ptr<Window> window);    // allocates the handle
void Forget(HWND hwnd);                        // frees the record
std::vector<HWND>& TopLevels();                // z-order, top first
const WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
void BumpLayout();
// Every live window, top-level windows from the top down, each followed
// by its children (depth first).
std::vector<HWND> AllWindowsInOrder();

// --- geometry (window_geometry.cpp) ------------------------------------
// GetDesktopWindow(): no window of the table; it stands for the screen.
constexpr HWND kDesktopWindow = 0x0010;
// Hit-test codes of the mouse messages.
constexpr INT kHitNowhere = 0;
constexpr INT kHitClient = 1;
constexpr INT kHitCaption = 2;
constexpr INT kHitSysMenu = 3;
constexpr INT kHitBorder = 18;
// The shown window under a screen point, topmost first and children before
// parents (a disabled child leaves the point to its parent); hitTest gets
// the part of it that was hit.
HWND HitWindow(int x, int y, INT* hitTest);
// The hit-test code of a point of the window outside its client area: the
// system-menu box at the left end of the caption, the caption, the border.
INT NonClientHit(const Window& w, int x, int y);
Rect ScreenRect(const Window& w);              // whole window, screen coordinates
Rect ClientScreenRect(const Window& w);        // client area, screen coordinates
Rect ClientRectLocal(const Window& w);         // (0, 0, width, height) of the client
bool IsShown(const Window& w);                 // WS_VISIBLE on it and every ancestor
bool IsEnabledChain(const Window& w);          // it and its ancestors are enabled

// --- z-order (zorder.cpp) ----------------------------------------------
bool InTopmostBand(const Window& w);
void PlaceTopLevel(HWND hwnd);                 // newly created: top of its band
void BringToTopOfBand(HWND hwnd);              // and its owned windows above it
void RemoveFromParent(Window& w);

// --- painting (update.cpp) ---------------------------------------------
void InvalidateWindow(Window& w, const Rect* clientRect, bool erase);
void InvalidateTree(Window& w);                // the window and its shown children, with erase
// Something that covered `screen` went away or moved: repaint what shows there.
void ExposeScreenArea(const Rect& screen);

// --- activation and focus (activation.cpp) -----------------------------
bool Activate(HWND hwnd, UINT how, bool force);   // false when the current window refused
void ActivateAfterLoss(HWND leaving);             // the owner, or the next top-level window
void FocusLost(HWND dying);                       // focus or capture inside a dying window
extern bool g_appActive;                          // the host gave us the focus

// --- cursor (cursor.cpp) -----------------------------------------------
void ResetCursorState();

}  // namespace plat::user
