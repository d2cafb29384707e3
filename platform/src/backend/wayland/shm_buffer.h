// shm_buffer.h - a picture the compositor reads from shared memory: a
// memfd, mapped here and handed over as a wl_shm pool of one buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../../internal/rect.h"

struct wl_buffer;
struct wl_shm;

namespace plat::backend::wayland {

class ShmBuffer {
public:
    // width x height pixels, 0x00RRGGBB (wl_shm's XRGB8888), black; nullptr
    // when the memory can't be had.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    // The compositor may be reading it: from the commit that showed it to
    // its release.
    bool busy() const { return busy_; }
    void Attached() { busy_ = true; }
    // Called when the compositor gives it back.
    void OnRelease(std::function<void()> f) { onRelease_ = std::move(f); }

    // What this buffer still lacks of the picture (areas drawn since it was
    // last written, in whatever terms its owner keeps them); a long list
    // becomes its bounding box.
    void Miss(const Rect& r);
    std::vector<Rect> TakeMissing();

private:
    ShmBuffer() = default;
    static void Released(void* data, wl_buffer*);

    wl_buffer* buffer_ = nullptr;
    uint32_t* pixels_ = nullptr;
    size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
    bool busy_ = false;
    std::function<void()> onRelease_;
    std::vector<Rect> missing_;
};

}  // namespace plat::backend::wayland
