// font.cpp - loads the faces text is drawn with from the system's font
// files through FreeType and keeps their glyphs as 1-bit bitmaps.
//
// The bitmap fonts of the X font packages look like the screens of the old
// system; a TrueType face rendered without smoothing stands in when they
// are missing.  Their files are found through fontconfig (font_files.cpp),
// else at the paths of Debian's packages.  Faces are read once per process and never change, so they
// outlive the GDI's handle table.
#include "font.h"

#include "font_files.h"
#include "../kernel/code_page.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace plat::gdi {

namespace {

constexpr const char* kFontRoot = "/usr/share/fonts/";
constexpr int kScreenDpi = 96;
constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;
constexpr BYTE kVariablePitch = 0x01;
constexpr BYTE kFamilySwiss = 0x20;
constexpr BYTE kFamilyModern = 0x30;
constexpr int kCandidates = 3;

// A face's file: the family at a pixel size (0: scalable), asked of
// fontconfig, else at its path in Debian's font packages.
struct Candidate {
    const char* family;    // nullptr ends the list
    int fontPixels;        // bitmap fonts: the font's own pixel size; 0: scalable
    const char* path;      // below kFontRoot
    int pixelSize;         // scalable faces: the size to render at
};

// cellHeight 0 takes the font's own height; baseWidth 0 computes the
// horizontal base unit from the glyphs.  The system font must give dialog
// base units of exactly 8 x 16, as the old screens did: its bold Helvetica
// is 16 pixels high, and its width unit is fixed at 8.
struct FaceSpec {
    const char* key;
    const char* name;
    Candidate files[kCandidates];
    int cellHeight;
    int baseWidth;
    int weight;
    bool fixedPitch;
};

constexpr FaceSpec kSystem{"system", "System",
                           {{"Helvetica", 14, "X11/100dpi/helvB10-ISO8859-1.pcf.gz", 0},
                            {"Helvetica", 14, "X11/75dpi/helvB14-ISO8859-1.pcf.gz", 0},
                            {"DejaVu Sans", 0, "truetype/dejavu/DejaVuSans-Bold.ttf", 12}},
                           16, 8, kWeightBold, false};
constexpr FaceSpec kSans8{"sans8", "MS Sans Serif",
                          {{"Helvetica", 11, "X11/100dpi/helvR08-ISO8859-1.pcf.gz", 0},
                           {"Helvetica", 10, "X11/75dpi/helvR10-ISO8859-1.pcf.gz", 0},
                           {"DejaVu Sans", 0, "truetype/dejavu/DejaVuSans.ttf", 10}},
                          13, 0, kWeightNormal, false};
constexpr FaceSpec kSans10{"sans10", "MS Sans Serif",
                           {{"Helvetica", 14, "X11/100dpi/helvR10-ISO8859-1.pcf.gz", 0},
                            {"Helvetica", 14, "X11/75dpi/helvR14-ISO8859-1.pcf.gz", 0},
                            {"DejaVu Sans", 0, "truetype/dejavu/DejaVuSans.ttf", 13}},
                           16, 0, kWeightNormal, false};
constexpr FaceSpec kSans12{"sans12", "MS Sans Serif",
                           {{"Helvetica", 17, "X11/100dpi/helvR12-ISO8859-1.pcf.gz", 0},
                            {"Helvetica", 18, "X11/75dpi/helvR18-ISO8859-1.pcf.gz", 0},
                            {"DejaVu Sans", 0, "truetype/dejavu/DejaVuSans.ttf", 15}},
                           0, 0, kWeightNormal, false};
constexpr FaceSpec kFixed{"fixed", "Fixedsys",
                          {{"Courier", 14, "X11/100dpi/courR10-ISO8859-1.pcf.gz", 0},
                           {"Courier", 14, "X11/75dpi/courR14-ISO8859-1.pcf.gz", 0},
                           {"DejaVu Sans Mono", 0, "truetype/dejavu/DejaVuSansMono.ttf", 12}},
                          0, 0, kWeightNormal, true};

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

Glyph GlyphFromSlot(FT_GlyphSlot slot, int cellAscent) {
    Glyph g;
    g.advance = int(slot->advance.x >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = cellAscent - slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.bits.assign(size_t(g.width) * size_t(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1)
                                                          : row[x] >= 128;
            g.bits[size_t(y) * size_t(g.width) + size_t(x)] = ink ? 1 : 0;
        }
    }
    return g;
}

// Fills face from one font file; false when it cannot be read.
bool LoadFile(const FaceSpec& want, const Candidate& file, FontFace& face) {
    FT_Library lib = Library();
    if (!lib) return false;
    const std::string known = std::string(kFontRoot) + file.path;
    std::string path = FontconfigFile({file.family, want.weight >= kWeightBold, file.fontPixels, known.c_str()});
    if (path.empty()) path = known;
    if (!FileExists(path)) return false;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &ft) != 0) return false;
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(ft, &FT_Done_Face);
    int ppem = file.pixelSize;
    if (ft->num_fixed_sizes > 0) {
        if (FT_Select_Size(ft, 0) != 0) return false;
        ppem = int(ft->available_sizes[0].y_ppem >> 6);
    } else if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(file.pixelSize)) != 0) {
        return false;
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);   // bitmap fonts of Latin-1 report it too

    int ascent = int(ft->size->metrics.ascender >> 6);
    int descent = int(-(ft->size->metrics.descender >> 6));
    if (ascent <= 0 || descent < 0) return false;
    int height = want.cellHeight ? want.cellHeight : ascent + descent;
    int cellAscent = want.cellHeight ? std::max(1, want.cellHeight - descent) : ascent;

    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    // Glyph 0 is the font's default character: bitmap fonts map their
    // DEFAULT_CHAR there, scalable ones their missing-glyph box.
    if (FT_Load_Glyph(ft, 0, flags) != 0) return false;
    Glyph fallback = GlyphFromSlot(ft->glyph, cellAscent);
    BYTE defaultChar = 0;
    for (int c = 0; c < 256; ++c) {
        uint32_t u = kernel::UnicodeOfAnsi((unsigned char)c);
        FT_UInt index = u ? FT_Get_Char_Index(ft, u) : 0;
        if (index == 0 || FT_Load_Glyph(ft, index, flags) != 0) {
            face.glyphs[size_t(c)] = fallback;
            if (!defaultChar && c >= 0x20) defaultChar = BYTE(c);
            continue;
        }
        face.glyphs[size_t(c)] = GlyphFromSlot(ft->glyph, cellAscent);
    }

    face.name = want.name;
    face.file = path;
    TEXTMETRIC& tm = face.metrics;
    tm.tmHeight = INT(height);
    tm.tmAscent = INT(cellAscent);
    tm.tmDescent = INT(height - cellAscent);
    tm.tmInternalLeading = INT(std::max(0, height - ppem));
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = INT(face.glyphs['x'].advance);
    int maxWidth = 0;
    for (int c = 0x20; c < 256; ++c) maxWidth = std::max(maxWidth, face.glyphs[size_t(c)].advance);
    tm.tmMaxCharWidth = INT(maxWidth);
    tm.tmWeight = INT(want.weight);
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = defaultChar ? defaultChar : BYTE('?');
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily = want.fixedPitch ? kFamilyModern : BYTE(kFamilySwiss | kVariablePitch);
    tm.tmCharSet = 0;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = kScreenDpi;
    tm.tmDigitizedAspectY = kScreenDpi;
    return true;
}

// What text looks like when no font file was found: hollow boxes, so that
// a run still shows where its text went.
void MakeBoxFace(const FaceSpec& want, FontFace& face) {
    int height = want.cellHeight ? want.cellHeight : 14;
    int advance = want.baseWidth ? want.baseWidth : 6;
    Glyph box;
    box.advance = advance;
    box.left = 1;
    box.top = 2;
    box.width = std::max(1, advance - 2);
    box.height = std::max(1, height - 5);
    box.bits.assign(size_t(box.width) * size_t(box.height), 0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (y == 0 || x == 0 || y == box.height - 1 || x == box.width - 1)
                box.bits[size_t(y) * size_t(box.width) + size_t(x)] = 1;
    face.glyphs.fill(box);
    face.glyphs[' '] = Glyph{advance, 0, 0, 0, 0, {}};
    face.name = want.name;
    TEXTMETRIC& tm = face.metrics;
    tm.tmHeight = INT(height);
    tm.tmAscent = INT(height - 3);
    tm.tmDescent = 3;
    tm.tmAveCharWidth = INT(advance);
    tm.tmMaxCharWidth = INT(advance);
    tm.tmWeight = INT(want.weight);
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = 0x20;
    tm.tmDigitizedAspectX = kScreenDpi;
    tm.tmDigitizedAspectY = kScreenDpi;
}

std::unique_ptr<FontFace> BuildFace(const FaceSpec& want) {
    auto face = std::make_unique<FontFace>();
    bool loaded = false;
    for (const Candidate& file : want.files) {
        if (file.family && LoadFile(want, file, *face)) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        std::fprintf(stderr, "tessaly: no font file found for the %s font; looked for:\n", want.name);
        for (const Candidate& file : want.files)
            if (file.family)
                std::fprintf(stderr, "  %s %s through fontconfig, else %s%s\n", file.family,
                             file.fontPixels ? (std::to_string(file.fontPixels) + " px").c_str() : "(scalable)",
                             kFontRoot, file.path);
        std::fprintf(stderr, "  install the Debian package xfonts-100dpi\n");
        MakeBoxFace(want, *face);
    }
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int average = (face->Width(alphabet, 52) / 26 + 1) / 2;
    face->baseUnits = SIZE{INT(want.baseWidth ? want.baseWidth : average), face->metrics.tmHeight};
    face->underlineRow = std::min(int(face->metrics.tmAscent) + 1, int(face->metrics.tmHeight) - 1);
    return face;
}

const FontFace& Cached(const FaceSpec& want) {
    static std::map<std::string_view, std::unique_ptr<FontFace>> faces;
    auto& slot = faces[want.key];
    if (!slot) slot = BuildFace(want);
    return *slot;
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

}  // namespace

int FontFace::Width(const char* text, int count) const {
    int w = 0;
    for (int i = 0; i < count; ++i) w += glyphs[(unsigned char)text[i]].advance;
    return w;
}

const FontFace& SystemFace() { return Cached(kSystem); }
const FontFace& FixedFace() { return Cached(kFixed); }

const FontFace& FaceFor(const char* name, int points) {
    if (!name || SameName(name, "System")) return SystemFace();
    if (SameName(name, "Fixedsys") || SameName(name, "Terminal") || SameName(name, "Courier") ||
        SameName(name, "Courier New"))
        return FixedFace();
    if (points <= 9) return Cached(kSans8);
    if (points <= 11) return Cached(kSans10);
    return Cached(kSans12);
}

}  // namespace plat::gdi
