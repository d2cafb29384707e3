// shm_buffer.cpp - buffers in memfd shared memory.
#include "shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace plat::backend::wayland {
namespace {

// Past this many areas one more costs more than copying them all at once:
// a screen of small tiles, twice over (a buffer misses the frames drawn
// while the compositor read it), stays a list of its tiles.
constexpr size_t kMaxMissing = 8192;


}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height, bool forViews) {
    if (!shm || width <= 0 || height <= 0) return nullptr;
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * (size_t(height) + (forViews ? 1 : 0));
    const int fd = memfd_create("tessaly-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    int rc;
    do rc = ftruncate(fd, off_t(bytes));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return nullptr;
    }
    // The compositor can't shrink it under us (which would fault our writes).
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    close(fd);
    std::unique_ptr<ShmBuffer> b(new ShmBuffer);
    b->pixels_ = static_cast<uint32_t*>(map);
    b->bytes_ = bytes;
    b->poolBytes_ = bytes;
    b->width_ = width;
    b->height_ = height;
    b->pool_ = pool;
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, int32_t(stride), WL_SHM_FORMAT_XRGB8888);
    return b;
}

ShmBuffer::~ShmBuffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pool_) wl_shm_pool_destroy(pool_);
    if (pixels_) munmap(pixels_, bytes_);
}

wl_buffer* ShmBuffer::MakeView(const Rect& r) const {
    if (r.empty() || r.intersect(bounds()).width() != r.width() || r.intersect(bounds()).height() != r.height())
        return nullptr;
    const size_t stride = size_t(width_) * 4;
    const size_t offset = size_t(r.top) * stride + size_t(r.left) * 4;
    if (!FitsPool(offset, r.height(), stride)) return nullptr;
    return wl_shm_pool_create_buffer(pool_, int32_t(offset), r.width(), r.height(), int32_t(stride),
                                     WL_SHM_FORMAT_XRGB8888);
}

// The compositor's own test of a buffer over a pool (every row, the last
// one too, a whole stride inside the pool as it was last sent): a buffer
// that fails it ends our connection, and with it the cover.
bool ShmBuffer::FitsPool(size_t offset, int height, size_t stride) const {
    if (!pool_ || height <= 0 || stride == 0 || poolBytes_ > size_t(INT32_MAX)) return false;
    return offset + stride * size_t(height) <= poolBytes_;
}

void ShmBuffer::Miss(const Rect& r) {
    if (r.empty()) return;
    missing_.push_back(r);
    if (missing_.size() <= kMaxMissing) return;
    Rect all;
    for (const Rect& m : missing_) all = all.unite(m);
    missing_.assign(1, all);
}

std::vector<Rect> ShmBuffer::TakeMissing() { return std::exchange(missing_, {}); }

}  // namespace plat::backend::wayland
