// headless_backend.cpp - the in-memory display: the screen the platform
// draws into is all there is; nothing is shown and there is no host input.
#include "../../internal/backend.h"
#include "../backends.h"

namespace plat::backend {
namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const BackendOptions& o) : width_(o.width), height_(o.height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Present(const Surface&, const Damage&) override {}
    bool PollInput(std::vector<InputEvent>&, int) override { return false; }
    void WarpPointer(int, int) override {}
    void ShowPointer(bool) override {}

private:
    int width_;
    int height_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace plat::backend
