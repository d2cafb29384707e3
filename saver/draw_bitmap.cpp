// draw_bitmap.cpp - copies a bitmap into a device context at a logical
// position, whatever the target's mapping mode; and the dialogs' logos.
#include "system16.h"
#include "saver/saver.h"

void DrawBitmapAt(HDC target, HBITMAP bitmap, INT x, INT y)
{
    BITMAP bm;
    POINT size, origin;

    HDC memory = CreateCompatibleDC(target);
    SelectObject(memory, bitmap);
    SetMapMode(memory, GetMapMode(target));

    GetObject(bitmap, sizeof bm, &bm);
    size.x = bm.bmWidth;
    size.y = bm.bmHeight;
    DPtoLP(target, &size, 1);
    origin.x = 0;
    origin.y = 0;
    DPtoLP(memory, &origin, 1);

    BitBlt(target, x, y, size.x, size.y, memory, origin.x, origin.y, SRCCOPY);
    DeleteDC(memory);
}

// Paints a dialog with its logo centred on a point given in eighths of the
// horizontal and sixteenths of the vertical dialog base unit; no logo, no
// drawing.
void PaintDialogLogo(HWND dlg, HBITMAP logo, INT centreX8, INT centreY16)
{
    PAINTSTRUCT ps;
    BITMAP bm;

    HDC dc = BeginPaint(dlg, &ps);
    if (logo) {
        LONG units = GetDialogBaseUnits();
        INT bx = (INT)LOWORD(units);
        INT by = (INT)HIWORD(units);
        GetObject(logo, sizeof bm, &bm);
        DrawBitmapAt(dc, logo, (INT)((INT)(bx * centreX8) / 8 - bm.bmWidth / 2),
                     (INT)((INT)(by * centreY16) / 16 - bm.bmHeight / 2));
    }
    EndPaint(dlg, &ps);
}
