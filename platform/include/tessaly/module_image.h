// module_image.h - what a program hands the platform's start-up: its
// identity, entry, exports and resources, as a module file would.
#pragma once

#include <cstddef>

#include "../system16.h"

namespace plat {

struct ModuleFile {            // a file a resource script refers to (bitmaps)
    const char* name;          // as written in the script, e.g. "vexal.bmp"
    const unsigned char* data;
    size_t size;
};

struct ModuleExport {
    const char* name;          // "SCREENSAVERPROC"
    WORD ordinal;              // 1
    GENERICPROC proc;          // the procedure, cast
};

struct ModuleImage {
    const char* name;                // module name, "DAREZU"
    const char* description;         // "SCRNSAVE :Tessaly"
    PROGRAMENTRY entry;              // called with instance, previous instance, command line, show
    const char* resourceScript;      // resource script text (string tables, dialogs, bitmaps)
    const ModuleFile* files;
    size_t fileCount;
    const ModuleExport* exports;
    size_t exportCount;
};

// The image of the program this executable carries (the saver), generated
// at build time from resources/.
const ModuleImage& ProgramImage();

}  // namespace plat
