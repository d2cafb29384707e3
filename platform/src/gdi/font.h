// font.h - the fonts text is drawn with: bitmap glyphs taken once from font
// files of the system's font packages (through FreeType), by the ANSI code
// of each byte, never smoothed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../../include/system16.h"

namespace plat::gdi {

struct Glyph {
    int advance = 0;            // pen movement, pixels
    int left = 0;               // bitmap's left edge relative to the pen
    int top = 0;                // bitmap's top row relative to the cell's top
    int width = 0, height = 0;
    std::vector<uint8_t> bits;  // width * height, 1 = ink
};

struct FontFace {
    std::string name;           // "System", "MS Sans Serif", ...
    std::string file;           // the font file it came from (empty: none found)
    TEXTMETRIC metrics{};
    SIZE baseUnits{0, 0};       // dialog base units of a dialog in this font
    int underlineRow = 0;       // row of a mnemonic's underline, from the cell's top
    std::array<Glyph, 256> glyphs;

    const Glyph& GlyphOf(unsigned char c) const { return glyphs[c]; }
    // Width of count bytes of text: the sum of the glyphs' advances.
    int Width(const char* text, int count) const;
};

const FontFace& SystemFace();
const FontFace& FixedFace();
// A face by name and point size; unknown names get the nearest sans face.
const FontFace& FaceFor(const char* name, int points);

}  // namespace plat::gdi
