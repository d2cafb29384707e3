// shm_buffer.h - a picture the compositor reads from shared memory: a
// memfd, mapped here and handed over as a wl_shm pool of one buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../../internal/rect.h"

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

namespace plat::backend::wayland {

class ShmBuffer {
public:
    // width x height pixels, 0x00RRGGBB (wl_shm's XRGB8888), black; nullptr
    // when the memory can't be had.  Views (below) need a row more of memory
    // behind the picture: the compositor checks that a buffer's every row,
    // its last one too, has a whole stride within the pool.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height, bool forViews = false);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    // Another wl_buffer over a rectangle of the same memory (rows of the
    // whole width apart), for a surface that shows that part of it; the
    // caller destroys it, before this buffer goes.  nullptr when the
    // rectangle is not inside, or the pool the compositor knows (its size
    // as sent) would not hold it: a buffer the compositor rejects is never
    // asked for.
    wl_buffer* MakeView(const Rect& r) const;
    uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    // What this buffer still lacks of the picture (areas drawn since it was
    // last written, in whatever terms its owner keeps them); a long list
    // becomes its bounding box.
    void Miss(const Rect& r);
    std::vector<Rect> TakeMissing();

private:
    ShmBuffer() = default;
    bool FitsPool(size_t offset, int height, size_t stride) const;

    wl_shm_pool* pool_ = nullptr;   // kept for views
    wl_buffer* buffer_ = nullptr;
    uint32_t* pixels_ = nullptr;
    size_t bytes_ = 0;
    size_t poolBytes_ = 0;          // the pool's size as the compositor was told it
    int width_ = 0, height_ = 0;
    std::vector<Rect> missing_;
};

}  // namespace plat::backend::wayland
