// text_run.h - draws one line of text into a canvas: the cell of each
// glyph, its background when the DC is opaque, its ink, and an underline.
#pragma once

#include "canvas.h"

namespace plat::gdi {

// Draws count bytes at surface point (x, y), the cell's top-left.  Glyph
// ink is kept inside the cell, so the covered area is exactly the text's
// extent.  underline: index of a byte to underline, or -1.  limit: pixels
// outside it are left alone (DrawText's rectangle).
void DrawRun(Canvas& c, int x, int y, const char* text, int count, int underline, const Rect* limit = nullptr);

}  // namespace plat::gdi
