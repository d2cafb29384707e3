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

Box BoxOf(const Rect& r) {
    return Box{int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.bottom)};
}

class Services final : public SaverServices {
public:
    WindowState Query(uint16_t hwnd) override {
        WindowState s;
        Rect window, client;
        if (!IsWindow(hwnd) || !WindowScreenRects(hwnd, &window, &client)) return s;
        s.exists = true;
        s.visible = IsWindowVisible(hwnd);
        s.window = BoxOf(window);
        s.client = BoxOf(client);
        return s;
    }

    void Blit(uint16_t hwnd, std::span<const Box> boxes, const uint32_t* pixels, size_t stride) override {
        Rect window, client;
        if (!WindowScreenRects(hwnd, &window, &client)) return;
        Screen& screen = TheScreen();
        Surface& s = screen.surface;
        // Only what of the window shows is drawn: a window above it (the
        // password prompt) is never drawn over.
        const std::vector<Rect> visible = VisibleRects(hwnd, true);
        for (const Box& b : boxes) {
            const Rect target{client.left + b.left, client.top + b.top, client.left + b.right, client.top + b.bottom};
            for (const Rect& v : visible) {
                Rect r = v.intersect(target).intersect(s.bounds());
                if (r.empty()) continue;
                for (int row = r.top; row < r.bottom; row++) {
                    const uint32_t* src = pixels + size_t(row - client.top) * stride + size_t(r.left - client.left);
                    std::memcpy(s.row(row) + r.left, src, size_t(r.width()) * sizeof(uint32_t));
                }
                screen.AddDamage(r);
            }
        }
    }

    void Fill(uint16_t hwnd, std::span<const FillBox> fills) override {
        Rect window, client;
        if (!WindowScreenRects(hwnd, &window, &client)) return;
        Screen& screen = TheScreen();
        Surface& s = screen.surface;
        const std::vector<Rect> visible = VisibleRects(hwnd, true);
        for (const FillBox& f : fills) {
            const Rect target{client.left + f.box.left, client.top + f.box.top, client.left + f.box.right,
                              client.top + f.box.bottom};
            for (const Rect& v : visible) {
                Rect r = v.intersect(target).intersect(s.bounds());
                if (r.empty()) continue;
                s.FillArea(r, f.pixel);
                screen.AddFill(r, f.pixel);
            }
        }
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
