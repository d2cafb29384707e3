// system_objects.h - the drawing objects GDI owns and lends to the other
// parts (stock brushes, shared fonts), and the count of those a program
// holds.
#pragma once

#include "../../include/system16.h"

namespace plat::gdi {

// A new solid brush that is a stock object: never deleted, and not counted
// among a program's objects.  USER makes the system-colour brushes with it.
HBRUSH MakeStockBrush(COLORREF color);
// USER knows the system colours and keeps their brushes; GDI asks it for one
// when a brush is given as a system colour plus one (COLOR_WINDOW + 1).
void SetSysColorBrushSource(HBRUSH (*source)(INT index));
// A font by face name and point size ("System", "MS Sans Serif"); owned by
// GDI and shared, never deleted by the caller.
HFONT FontFor(const char* face, INT points);
// Average character width and height of a font: the dialog base units of
// a dialog that uses it.
SIZE FontBaseUnits(HFONT font);
// Drawing objects alive now (pens, brushes, bitmaps, fonts, DCs a program
// created and has not deleted), stock objects excluded.
int LiveGdiObjects();

}  // namespace plat::gdi
