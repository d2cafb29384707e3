// sdl_identity.cpp - how the window manager and the taskbar know the
// program's window: its class name and its icon.
#include <SDL.h>

#include <span>
#include <string>

#include "../../gdi/bmp_file.h"
#include "../../kernel/resources.h"
#include "sdl_backend.h"

namespace plat::backend::sdl {
namespace {

// WM_CLASS on X (instance and class alike) and the app id on Wayland; the
// desktop entry's name and StartupWMClass match it.
constexpr const char* kWindowClass = "tessaly";
// The program has no icon resource; its square letter logo stands in.
constexpr const char* kIconBitmap = "TORVLOGO";
// Taskbars draw icons larger than the logo's 32 pixels: doubled by whole
// pixels it stays sharp rather than blurred by the taskbar's own scaling.
constexpr int kIconScale = 2;

}  // namespace

void SetIdentityHints() {
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", kWindowClass);
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass);
}

void SetProgramIcon(SDL_Window* window, const ModuleImage* program) {
    if (!program) return;
    const ModuleImage& image = *program;
    kernel::ModuleResources resources;
    std::string error;
    if (!kernel::ParseResourceScript(image.resourceScript, image.files, image.fileCount, resources, error)) return;
    const auto found = resources.bitmaps.find(kernel::ResourceId::From(kIconBitmap));
    if (found == resources.bitmaps.end()) return;
    const std::optional<Surface> logo = gdi::DecodeBmp(std::span<const unsigned char>(found->second));
    if (!logo) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, logo->width * kIconScale, logo->height * kIconScale, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    for (int y = 0; y < icon->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + size_t(y) * icon->pitch);
        for (int x = 0; x < icon->w; ++x) row[x] = 0xFF000000u | logo->at(x / kIconScale, y / kIconScale);
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace plat::backend::sdl
