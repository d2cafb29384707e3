// backends.cpp - the table of display backends by name.
#include "backends.h"

namespace plat::backend {
namespace {

// A fixed table pairs names with maker functions, which lets a caller pick a display by text; the
// wrapper here takes an error string it never fills, to fit the table's function type.
std::unique_ptr<Backend> Headless(const BackendOptions& options, std::string&) {
    return MakeHeadlessBackend(options);
}

constexpr BackendKind kBackends[] = {
    {"headless", false, Headless},
    {"sdl", true, MakeSdlBackend},
    {"wayland", true, MakeWaylandBackend},
};

}  // namespace

const BackendKind* FindBackend(std::string_view name) {
    for (const BackendKind& k : kBackends)
        if (name == k.name) return &k;
    return nullptr;
}

std::string BackendNames() {
    std::string out;
    constexpr size_t kCount = sizeof kBackends / sizeof kBackends[0];
    for (size_t i = 0; i < kCount; ++i) {
        // Three entries read "'headless', 'sdl' or 'wayland'".
        if (i) out += i + 1 == kCount ? " or " : ", ";
        out += std::string("'") + kBackends[i].name + "'";
    }
    return out;
}

}  // namespace plat::backend
