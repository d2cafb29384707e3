// font_files.h - where a face's font file is: asked of fontconfig by
// family, weight and pixel size, else at a known path.
#pragma once

#include <string>

namespace plat::gdi {

struct FontRequest {
    const char* family;     // "Helvetica", "DejaVu Sans", ...
    bool bold;
    int pixelSize;          // a bitmap font of exactly this size; 0: a scalable face
    const char* knownPath;  // where Debian's font packages put it
};

// The file fontconfig knows for the request, upright and of normal width;
// among several, the known path when it is one of them.  Empty when
// fontconfig finds none or can't be used.  The system's configuration
// unless a configuration file is named (read afresh for each call).
std::string FontconfigFile(const FontRequest& request, const char* configFile = nullptr);

}  // namespace plat::gdi
