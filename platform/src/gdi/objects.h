// objects.h - the GDI's handle table: drawing objects (pens, brushes,
// fonts, bitmaps, the palette) and device contexts share one range of
// 16-bit handles, so a handle always names one thing of one kind.
#pragma once

#include <cstdint>
#include <memory>

#include "../../include/system16.h"
#include "../internal/surface.h"

namespace plat::gdi {

struct FontFace;
struct Dc;

// What GetObject reports for a colour bitmap (they are kept as 32-bit pixels).
constexpr BYTE kColorBitsPixel = 24;

enum class ObjectKind { Pen, Brush, Font, Bitmap, Palette };

struct GdiObject {
    ObjectKind kind = ObjectKind::Brush;
    bool stock = false;        // never freed; DeleteObject answers TRUE and keeps it
    int selections = 0;        // device contexts that hold it now
    // Pens and brushes.
    INT style = 0;             // PS_* for pens, BS_* for brushes
    INT width = 1;             // pens
    COLORREF color = 0;
    // Fonts: a face owned by the font cache.
    const FontFace* face = nullptr;
    // Bitmaps.
    std::unique_ptr<Surface> surface;
    bool mono = false;
};

// Brush styles.
constexpr INT kBrushSolid = 0;
constexpr INT kBrushNull = 1;

GdiObject* FindObject(HGDIOBJ handle);
GdiObject* FindObject(HGDIOBJ handle, ObjectKind kind);
Dc* FindDc(HDC handle);
// Adds to the table; 0 when every handle is taken.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
// The same, into the record of an object deleted before when there is one.
HGDIOBJ AddObject(GdiObject object);
HDC AddDc(std::unique_ptr<Dc> dc);
void RemoveObject(HGDIOBJ handle);
void RemoveDc(HDC handle);

// The brush of a system colour (index COLOR_*), from USER; 0 for none.
HBRUSH AskSysColorBrush(INT index);
// A stock object by GetStockObject index, made on first use.
HGDIOBJ Stock(INT index);
// The 1 x 1 monochrome bitmap every new memory DC holds.
HBITMAP StockBitmap();
// A stock font object for a face, one per face.
HFONT FontHandle(const FontFace* face);

// Selection bookkeeping, so that a selected object is never freed.
void Retain(HGDIOBJ handle);
void Release(HGDIOBJ handle);

}  // namespace plat::gdi
