// spin_arrow.cpp - the "cpArrow" spin control that options dialogs may
// place: an up arrow over a down arrow that sends its parent the
// WM_VSCROLL codes a vertical scroll bar would.  This file holds the class,
// the window procedure and its painting, and the two helpers for dialogs
// that use it; the press tracking is in spin_arrow_track.cpp.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "shell/spin_arrow_track.h"

#define ARROW_CLASS_NAME "cpArrow"

// The control is drawn in a 15 x 15 logical space stretched over it.
#define ARROW_LOGICAL_SIZE 15
#define ARROW_DIVIDER_Y    7

static const POINT UpArrowPoints[3]   = {{7, 1}, {3, 5}, {11, 5}};
static const POINT DownArrowPoints[3] = {{7, 13}, {3, 9}, {11, 9}};

ATOM RegisterSpinArrowClass(HINSTANCE instance)
{
    WNDCLASS wc;

    wc.style         = CS_HREDRAW | CS_VREDRAW;    // no CS_DBLCLKS: a double-click is two presses
    wc.lpfnWndProc   = ARROWCONTROLPROC;
    wc.cbClsExtra    = 0;
    wc.cbWndExtra    = 0;
    wc.hInstance     = instance;
    wc.hIcon         = 0;
    wc.hCursor       = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName  = 0;
    wc.lpszClassName = ARROW_CLASS_NAME;
    return RegisterClass(&wc);
}

static void PaintSpinArrow(HWND hwnd)
{
    PAINTSTRUCT ps;
    RECT client;

    HDC dc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &client);

    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (face) {
        FillRect(dc, &client, face);
        DeleteObject(face);
    }

    HBRUSH textBrush = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, textBrush);

    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrg(dc, client.left, client.top);
    SetViewportExt(dc, (INT)(client.right - client.left), (INT)(client.bottom - client.top));
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, ARROW_LOGICAL_SIZE, ARROW_LOGICAL_SIZE);

    // The dividing line uses the context's default black pen.
    MoveTo(dc, 0, ARROW_DIVIDER_Y);
    LineTo(dc, ARROW_LOGICAL_SIZE, ARROW_DIVIDER_Y);

    HPEN textPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, textPen);
    Polygon(dc, UpArrowPoints, 3);
    Polygon(dc, DownArrowPoints, 3);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(textPen);
    DeleteObject(textBrush);

    // A press still held keeps its highlight, in client pixels again.
    SetMapMode(dc, MM_TEXT);
    RedrawArrowHighlight(hwnd, dc);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ARROWCONTROLPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        PaintSpinArrow(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ArrowPress(hwnd, msg, wParam);
        return 0;
    case WM_MOUSEMOVE:
        ArrowMouseMove(hwnd);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ArrowRelease(msg);
        return 0;
    case WM_LBUTTONDBLCLK:
        ArrowJump(hwnd, SB_TOP);
        return 0;
    case WM_RBUTTONDBLCLK:
        ArrowJump(hwnd, SB_THUMBPOSITION);
        return 0;
    case WM_CANCELMODE:
        ArrowTrackingLost(hwnd, TRUE);
        break;
    case WM_DESTROY:
        ArrowTrackingLost(hwnd, FALSE);
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

WORD MakeArrowWidthOdd(HWND hwnd)
{
    RECT rect;
    POINT topLeft;

    GetWindowRect(hwnd, &rect);
    INT width = (INT)(rect.right - rect.left);
    if (width & 1)
        return 1;
    topLeft.x = rect.left;
    topLeft.y = rect.top;
    ScreenToClient(GetParent(hwnd), &topLeft);
    MoveWindow(hwnd, topLeft.x, topLeft.y, (INT)(width + 1), (INT)(rect.bottom - rect.top), FALSE);
    return 0;
}

INT ClampScrollValue(UINT code, INT value, ScrollValueLimits* limits)
{
    INT target;

    switch (code) {
    case SB_LINEUP:        target = (INT)(value + limits->lineUpStep); break;
    case SB_LINEDOWN:      target = (INT)(value + limits->lineDownStep); break;
    case SB_PAGEUP:        target = (INT)(value + limits->pageUpStep); break;
    case SB_PAGEDOWN:      target = (INT)(value + limits->pageDownStep); break;
    case SB_THUMBPOSITION: target = limits->thumbPositionValue; break;
    case SB_THUMBTRACK:    target = limits->thumbTrackValue; break;
    case SB_TOP:           target = limits->maxValue; break;
    case SB_BOTTOM:        target = limits->minValue; break;
    case SB_ENDSCROLL:     target = value; break;
    default:
        // Not a scroll code: say so, and leave the value alone.
        limits->clampStatus = CLAMP_UNKNOWN_CODE;
        return value;
    }

    // The upper limit first, so that crossed limits give maxValue for a
    // value above it and minValue for any other.
    if (target > limits->maxValue) {
        limits->clampStatus = CLAMP_AT_MAX;
        return limits->maxValue;
    }
    if (target < limits->minValue) {
        limits->clampStatus = CLAMP_AT_MIN;
        return limits->minValue;
    }
    limits->clampStatus = CLAMP_WITHIN;
    return target;
}
