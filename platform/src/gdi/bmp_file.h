// bmp_file.h - reads a device-independent bitmap file (.bmp) into pixels.
#pragma once

#include <optional>
#include <span>

#include "../internal/surface.h"

namespace plat::gdi {

// 1, 4, 8, 24 and 32 bits per pixel, uncompressed, bottom-up or top-down,
// with a 40-byte (or longer) or 12-byte header.  Anything malformed -
// sizes, offsets or a colour table that do not fit the file - gives
// nullopt; nothing is read outside bytes.
std::optional<Surface> DecodeBmp(std::span<const unsigned char> bytes);

}  // namespace plat::gdi
