// draw_bitmap.cpp - copies a bitmap into a device context at a logical
// position, whatever the target's mapping mode.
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
