// wayland_pointer.h - a pointer of the test's own on a Wayland seat (a
// headless compositor has none): moved in the layout's coordinates, and
// clicked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct zwlr_virtual_pointer_v1;

namespace e2e {

class VirtualPointer {
public:
    // Connects to the compositor at socket and brings the pointer to its
    // seat; ok() false and why() say why not.
    explicit VirtualPointer(const std::string& socket);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool ok() const { return pointer_ != nullptr; }
    const std::string& why() const { return why_; }
    // To a point of the layout, whose size (the outputs' box) is given.
    bool MoveTo(int x, int y, int layoutW, int layoutH);
    bool MoveBy(int dx, int dy);
    bool Click(uint32_t button);

private:
    bool Send();

    wl_display* display_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    std::string why_;
    uint32_t time_ = 0;
};

}  // namespace e2e
