// shared_surface.h - the picture a module draws and its saver reads, in
// shared memory: a memfd of exactly width x height pixels, sealed so that it
// can never shrink or grow (a saver reading it can never fault on a page
// that went away), mapped by both processes.
//
// The module makes it and offers it over its channel; the saver believes
// nothing the module says about it: it checks the seals and the file's size
// itself before it maps the descriptor, read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::module {

class SharedSurface {
public:
    // The module's side: a new sealed memfd, mapped read-write and zeroed
    // (black).  nullptr when the system refuses.
    static std::unique_ptr<SharedSurface> Create(int width, int height);
    // The saver's side: maps fd read-only when it is a memfd sealed against
    // shrinking, growing and further sealing, of exactly width x height
    // pixels.  Takes the descriptor either way (it is closed on refusal).
    static std::unique_ptr<SharedSurface> MapOffered(int fd, int width, int height);
    // Private address space of width x height pixels that costs no memory
    // until drawn on (a module's own screen, which nobody sees).
    static std::unique_ptr<SharedSurface> Private(int width, int height);

    ~SharedSurface();
    SharedSurface(const SharedSurface&) = delete;
    SharedSurface& operator=(const SharedSurface&) = delete;

    int fd() const { return fd_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* pixels() const { return pixels_; }

private:
    SharedSurface(int fd, uint32_t* pixels, int width, int height);

    int fd_;
    uint32_t* pixels_;
    int width_, height_;
};

// Frames the saver took from its modules (Damage messages shown), for the
// figures of a run (see the driver's statistics).
void NoteModuleFrame();
void NoteModulePixels(uint64_t pixels);
void NoteLateWait();
uint64_t ModuleFramesTaken();

// The bytes of a surface of that size, or 0 when the size is not allowed.
size_t SurfaceBytes(int width, int height);

}  // namespace plat::module
