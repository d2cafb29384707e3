// shared_surface.cpp - sealed memfd surfaces, made by a module, checked and
// mapped by its saver.
#include "shared_surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "protocol.h"

namespace plat::module {
namespace {

// What a surface must be sealed with before a saver maps it.
constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

uint64_t g_moduleFrames = 0;
uint64_t g_modulePixels = 0;
uint64_t g_lateWaits = 0;

// At the end of a saver's run, the module frames it took, the pixels they
// filled or had copied, and the waits asked for a time already past go to
// the file TESSALY_STATS names (for bench/; a module's process never has
// it).
struct StatsAtExit {
    ~StatsAtExit() {
        const char* path = std::getenv("TESSALY_STATS");
        if (!path || !*path) return;
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "module_frames %llu\nmodule_pixels %llu\nlate_waits %llu\n",
                         static_cast<unsigned long long>(g_moduleFrames), static_cast<unsigned long long>(g_modulePixels),
                         static_cast<unsigned long long>(g_lateWaits));
            std::fclose(f);
        }
    }
} g_statsAtExit;

uint32_t* Map(int fd, size_t bytes, int protection) {
    void* p = mmap(nullptr, bytes, protection, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
}

}  // namespace

void NoteModuleFrame() { g_moduleFrames++; }
void NoteModulePixels(uint64_t pixels) { g_modulePixels += pixels; }
void NoteLateWait() { g_lateWaits++; }
uint64_t ModuleFramesTaken() { return g_moduleFrames; }

size_t SurfaceBytes(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return 0;
    return size_t(width) * size_t(height) * sizeof(uint32_t);
}

SharedSurface::SharedSurface(int fd, uint32_t* pixels, int width, int height)
    : fd_(fd), pixels_(pixels), width_(width), height_(height) {}

SharedSurface::~SharedSurface() {
    if (pixels_) munmap(pixels_, SurfaceBytes(width_, height_));
    if (fd_ >= 0) close(fd_);
}

std::unique_ptr<SharedSurface> SharedSurface::Create(int width, int height) {
    const size_t bytes = SurfaceBytes(width, height);
    if (!bytes) return nullptr;
    int fd = memfd_create("tessaly-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    uint32_t* pixels = nullptr;
    if (ftruncate(fd, off_t(bytes)) == 0 && fcntl(fd, F_ADD_SEALS, kRequiredSeals) == 0)
        pixels = Map(fd, bytes, PROT_READ | PROT_WRITE);
    if (!pixels) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SharedSurface>(new SharedSurface(fd, pixels, width, height));
}

std::unique_ptr<SharedSurface> SharedSurface::MapOffered(int fd, int width, int height) {
    if (fd < 0) return nullptr;
    const size_t bytes = SurfaceBytes(width, height);
    struct stat st{};
    // Not a memfd (F_GET_SEALS fails), seals missing, or a size that is not
    // the one of the picture: a file that may shrink under the mapping
    // would fault the saver where the module chose.
    int seals = fcntl(fd, F_GET_SEALS);
    uint32_t* pixels = nullptr;
    if (bytes && seals >= 0 && (seals & kRequiredSeals) == kRequiredSeals && fstat(fd, &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_size >= 0 && size_t(st.st_size) == bytes)
        pixels = Map(fd, bytes, PROT_READ);
    if (!pixels) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SharedSurface>(new SharedSurface(fd, pixels, width, height));
}

std::unique_ptr<SharedSurface> SharedSurface::Private(int width, int height) {
    const size_t bytes = SurfaceBytes(width, height);
    if (!bytes) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    return std::unique_ptr<SharedSurface>(new SharedSurface(-1, static_cast<uint32_t*>(p), width, height));
}

}  // namespace plat::module
