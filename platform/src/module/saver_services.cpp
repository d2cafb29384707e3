// saver_services.cpp - what a module's requests do to the saver's windows
// and screen.
#include <algorithm>
#include <cstring>

#include "../user/layout.h"
#include "../gdi/screen.h"
#include "../internal/surface.h"
#include "module_host.h"

namespace plat::module {
namespace {

// Calls draw(i, part) for each part of the screen where box i of the
// window's client area shows (boxOf(i) gives it, client coordinates): only
// what of the window shows is drawn, so a window above it (the password
// prompt) is never drawn over.
template <class BoxOf, class Draw>
void ForVisibleParts(uint16_t hwnd, size_t count, BoxOf boxOf, Draw draw) {
    Rect window, client;
    if (!user::WindowScreenRects(hwnd, &window, &client)) return;
    const Rect screen = gdi::TheScreen().surface.bounds();
    const std::vector<Rect> visible = user::VisibleRects(hwnd, true);
    for (size_t i = 0; i < count; i++) {
        const Box& b = boxOf(i);
        const Rect target{client.left + b.left, client.top + b.top, client.left + b.right, client.top + b.bottom};
        for (const Rect& v : visible) {
            const Rect part = v.intersect(target).intersect(screen);
            if (!part.empty()) draw(i, part, client);
        }
    }
}

class Services final : public SaverServices {
public:
    WindowState Query(uint16_t hwnd) override {
        WindowState s;
        Rect window, client;
        if (!IsWindow(hwnd) || !user::WindowScreenRects(hwnd, &window, &client)) return s;
        s.exists = true;
        s.visible = IsWindowVisible(hwnd);
        s.window = BoxOf(window);
        s.client = BoxOf(client);
        return s;
    }

    void Blit(uint16_t hwnd, std::span<const Box> boxes, const uint32_t* pixels, size_t stride) override {
        gdi::Screen& screen = gdi::TheScreen();
        ForVisibleParts(hwnd, boxes.size(), [&](size_t i) -> const Box& { return boxes[i]; },
                        [&](size_t, const Rect& r, const Rect& client) {
                            for (int row = r.top; row < r.bottom; row++) {
                                const uint32_t* src =
                                    pixels + size_t(row - client.top) * stride + size_t(r.left - client.left);
                                std::memcpy(screen.surface.row(row) + r.left, src, size_t(r.width()) * sizeof(uint32_t));
                            }
                            screen.AddDamage(r);
                        });
    }

    void Fill(uint16_t hwnd, std::span<const FillBox> fills) override {
        gdi::Screen& screen = gdi::TheScreen();
        ForVisibleParts(hwnd, fills.size(), [&](size_t i) -> const Box& { return fills[i].box; },
                        [&](size_t i, const Rect& r, const Rect&) {
                            screen.surface.FillArea(r, fills[i].pixel);
                            screen.AddFill(r, fills[i].pixel);
                        });
    }

    bool Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam) override {
        return PostMessage(hwnd, message, wParam, lParam);
    }
};

}  // namespace

SaverServices& PlatformServices() {
    static Services services;
    return services;
}

}  // namespace plat::module
