// remote_window.cpp - the saver's window as a module's process sees it.
#include "remote_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "../gdi/dc.h"
#include "../gdi/objects.h"
#include "../internal/damage.h"
#include "../kernel/reset.h"
#include "module_client.h"
#include "shared_surface.h"
#include "../user/window_kinds.h"

namespace plat::module::remote {
namespace {

using module::ActiveClient;
using module::WindowState;

// The module's picture of the window's client area: a bitmap whose pixels
// are the shared surface the saver reads, the DCs on it, and what its
// drawing touched since the saver was last told.
struct Canvas {
    HWND hwnd = 0;
    HBITMAP bitmap = 0;
    std::unique_ptr<module::SharedSurface> shared;
    DamageRegion damage;
    Surface* picture = nullptr;    // the bitmap's surface
    std::vector<HDC> dcs;
};

// Forgets the picture; its bitmap is deleted too unless GDI's objects are
// being reset with it.
void DropPicture(Canvas& c, bool deleteBitmap) {
    if (c.bitmap && deleteBitmap) DeleteObject(c.bitmap);
    c.bitmap = 0;
    c.picture = nullptr;
    c.shared.reset();
    c.damage.Take();
}

Canvas& TheCanvas() {
    static Canvas canvas;
    return canvas;
}

WindowState Query(HWND hwnd) { return ActiveClient()->Query(hwnd); }

RECT ToRECT(const module::Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

// A picture of the client's size, made at the first GetDC and again when
// the client's size has changed: a new surface, offered to the saver.
bool EnsurePicture(HWND hwnd, int width, int height) {
    Canvas& c = TheCanvas();
    if (c.shared && c.hwnd == hwnd && c.shared->width() == width && c.shared->height() == height) return true;
    if (!c.dcs.empty()) return false;    // still drawn on: keep it as it is
    DropPicture(c, true);
    auto shared = module::SharedSurface::Create(width, height);
    if (!shared || !ActiveClient()->OfferSurface(hwnd, uint16_t(width), uint16_t(height), shared->fd()))
        return false;
    auto bitmap = std::make_unique<gdi::GdiObject>();
    bitmap->kind = gdi::ObjectKind::Bitmap;
    bitmap->surface = std::make_unique<Surface>(Surface::Over(shared->pixels(), width, height));
    bitmap->surface->watcher = &c.damage;
    c.damage.SetSurfaceArea(int64_t(width) * height);
    // The saver is told of fills as fills: the module writes their pixels
    // only when it reads them, or before it sends rectangles the saver
    // copies from the surface.
    bitmap->surface->deferFills = true;
    Surface* picture = bitmap->surface.get();
    c.bitmap = HBITMAP(gdi::AddObject(std::move(bitmap)));
    if (!c.bitmap) return false;
    c.shared = std::move(shared);
    c.picture = picture;
    c.hwnd = hwnd;
    return true;
}

void ResetHookFn() {
    Canvas& c = TheCanvas();
    c.dcs.clear();
    DropPicture(c, false);
    c.hwnd = 0;
}
kernel::ResetHook resetHook(&ResetHookFn);

}  // namespace

bool IsRemote(HWND hwnd) {
    module::Client* client = ActiveClient();
    return client && client->IsRemote(hwnd);
}

BOOL IsWindow(HWND hwnd) { return Query(hwnd).exists; }

BOOL IsWindowVisible(HWND hwnd) {
    WindowState s = Query(hwnd);
    return s.exists && s.visible;
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return;
    WindowState s = Query(hwnd);
    *rect = RECT{0, 0, INT(s.client.right - s.client.left), INT(s.client.bottom - s.client.top)};
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return;
    *rect = ToRECT(Query(hwnd).window);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ActiveClient()->Post(hwnd, message, wParam, lParam);
}

HDC GetDC(HWND hwnd) {
    WindowState s = Query(hwnd);
    if (!s.exists) return 0;
    if (!EnsurePicture(hwnd, s.client.right - s.client.left, s.client.bottom - s.client.top)) return 0;
    Canvas& c = TheCanvas();
    HDC hdc = CreateCompatibleDC(0);
    if (!hdc) return 0;
    SelectObject(hdc, c.bitmap);
    c.dcs.push_back(hdc);
    return hdc;
}

bool ReleaseDC(HWND, HDC hdc) {
    Canvas& c = TheCanvas();
    auto it = std::find(c.dcs.begin(), c.dcs.end(), hdc);
    if (it == c.dcs.end()) return false;
    c.dcs.erase(it);
    DeleteDC(hdc);
    FlushRemoteWindows();
    return true;
}

void FlushRemoteWindows() {
    module::Client* client = ActiveClient();
    Canvas& c = TheCanvas();
    if (!client || !c.bitmap || c.damage.empty()) return;
    // The fills go first: the copies that follow take the surface as it is now.
    const Damage damage = c.damage.Take();
    if (!damage.boxes.empty() && c.picture) c.picture->Settle();
    client->SendFills(c.hwnd, damage.fills);
    client->SendDamage(c.hwnd, damage.boxes);
}

namespace {
// The saver's window is a kind of window of USER's registry in this process.
constexpr user::WindowKind kSaverWindow = {IsRemote,      IsWindow, IsWindowVisible, GetWindowRect,
                                           GetClientRect, PostMessage, GetDC, ReleaseDC};
const bool g_kindRegistered = (user::RegisterWindowKind(&kSaverWindow), true);
}  // namespace

}  // namespace plat::module::remote
