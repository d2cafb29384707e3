// module_surface_fuzzer.cpp - any shared surface a module may offer.
//
// A module makes the memfd its saver maps; a hostile one may seal nothing,
// lie about the size, hand over some other kind of file or a surface of a
// size no window has.  The saver must map exactly the surfaces that are
// sealed against shrinking, growing and resealing and whose size is the one
// offered, and every pixel of a surface it maps must be readable.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/src/module/shared_surface.h"

using namespace plat::module;

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "module surface: %s\n", what);
    std::abort();
}

constexpr int kRequired = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
// Files of at most this many bytes, so that a run stays quick.
constexpr size_t kMaxFileBytes = size_t(4) << 20;

}  // namespace

// Input: u16 declared width, u16 declared height, i32 size difference
// (file bytes minus width * height * 4), u8 seals, u8 kind (0 memfd,
// 1 a plain file, 2 a pipe).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    const int width = data[0] | data[1] << 8, height = data[2] | data[3] << 8;
    const int32_t diff = int32_t(uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                                 uint32_t(data[7]) << 24);
    const int seals = data[8] & (F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
    const int kind = data[9] % 3;
    const int64_t declared = int64_t(width) * height * 4;
    const int64_t bytes = declared + diff;
    if (bytes < 0 || size_t(bytes) > kMaxFileBytes) return 0;

    int fd = -1, other = -1;
    if (kind == 0) {
        fd = memfd_create("fuzz", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        Check(fd >= 0 && ftruncate(fd, off_t(bytes)) == 0, "a memfd could not be made");
        if (seals) fcntl(fd, F_ADD_SEALS, seals);
    } else if (kind == 1) {
        char name[] = "/tmp/tessaly-fuzz-XXXXXX";
        fd = mkstemp(name);
        Check(fd >= 0, "a file could not be made");
        unlink(name);
        Check(ftruncate(fd, off_t(bytes)) == 0, "a file could not be sized");
    } else {
        int p[2];
        Check(pipe2(p, O_CLOEXEC) == 0, "a pipe could not be made");
        fd = p[0];
        other = p[1];
    }
    const int actual = kind == 0 ? fcntl(fd, F_GET_SEALS) : 0;
    const bool shouldMap = kind == 0 && (actual & kRequired) == kRequired && diff == 0 &&
                           SurfaceBytes(width, height) != 0;
    auto surface = SharedSurface::MapOffered(fd, width, height);
    Check(bool(surface) == shouldMap, shouldMap ? "a proper surface was refused" : "a bad surface was mapped");
    if (surface) {
        uint32_t sum = 0;
        const size_t pixels = size_t(width) * size_t(height);
        for (size_t i = 0; i < pixels; i += 1024) sum += surface->pixels()[i];
        sum += surface->pixels()[pixels - 1];
        Check(sum == 0, "a new surface is not black");
    }
    if (other >= 0) close(other);
    return 0;
}
