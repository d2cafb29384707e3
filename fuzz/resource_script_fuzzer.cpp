// resource_script_fuzzer.cpp - any text as a module's resource script.
//
// The reader must never crash or read past its input; a refusal names the
// line, and a script it accepts reads the same a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/src/kernel/resources.h"

namespace {

// Files a BITMAP line may name; the bytes need not be a valid picture.
const unsigned char kBytes[] = {'B', 'M', 0, 1, 2, 3};
const plat::ModuleFile kFiles[] = {
    {"vexal.bmp", kBytes, sizeof kBytes},
    {"a.bmp", kBytes, 0},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::kernel::ModuleResources first;
    std::string error;
    const bool ok = plat::kernel::ParseResourceScript(text, kFiles, 2, first, error);
    if (!ok) {
        if (error.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    plat::kernel::ModuleResources second;
    std::string again;
    if (!plat::kernel::ParseResourceScript(text, kFiles, 2, second, again) || first.strings != second.strings ||
        first.dialogs.size() != second.dialogs.size() || first.bitmaps.size() != second.bitmaps.size()) {
        std::fprintf(stderr, "the same script read differently\n");
        std::abort();
    }
    return 0;
}
