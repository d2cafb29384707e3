// png.h - writes a surface as a PNG file (GDI provides it, through libpng).
#pragma once

#include <string>

#include "../internal/surface.h"

namespace plat::gdi {
bool WritePng(const Surface& surface, const std::string& path);
}  // namespace plat::gdi
