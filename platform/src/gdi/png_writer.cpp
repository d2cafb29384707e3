// png_writer.cpp - a surface as a PNG file, through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "png.h"

namespace plat::gdi {

namespace {

// libpng reports errors by jumping back to the setjmp point, so this part
// holds nothing that would need unwinding.
bool Encode(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below returns here with a nonzero value. The jump point is set
    // only once both structs exist, so one call frees both, and neither pointer changes
    // afterwards, so both are still valid after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Surface& surface, const std::string& path) {
    if (surface.width <= 0 || surface.height <= 0) return false;
    const size_t w = size_t(surface.width);
    // Rows are packed without padding: at width 2, row 1 starts at byte 6.
    std::vector<png_byte> rgb(w * 3 * size_t(surface.height));
    std::vector<png_bytep> rows(size_t(surface.height));
    for (int y = 0; y < surface.height; ++y) {
        const uint32_t* src = surface.row(y);
        png_bytep dst = rgb.data() + size_t(y) * w * 3;
        for (size_t x = 0; x < w; ++x) {
            // The cast keeps the low 8 bits, so 0x00FF8040 is stored as FF, 80, 40 and the top
            // byte is dropped.
            dst[x * 3] = png_byte(src[x] >> 16);
            dst[x * 3 + 1] = png_byte(src[x] >> 8);
            dst[x * 3 + 2] = png_byte(src[x]);
        }
        // Points into rgb, which must not be resized before Encode returns.
        rows[size_t(y)] = dst;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = Encode(file, png_uint_32(surface.width), png_uint_32(surface.height), rows.data());
    ok = std::ferror(file) == 0 && ok;
    // fclose stands before ok so that it runs even after a failure. It also flushes buffered data,
    // so a full disk may show only here. A failed write leaves the partial file at path.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace plat::gdi
