// remote_window.cpp - the saver's window as a module's process sees it.
#include "remote_window.h"

#include <algorithm>
#include <vector>

#include "../gdi/dc.h"
#include "../gdi/objects.h"
#include "../kernel/reset.h"
#include "module_client.h"

namespace plat::remote {
namespace {

using module::ActiveClient;
using module::WindowState;

// The module's picture of the window's client area, and the DCs on it.
struct Canvas {
    HWND hwnd = 0;
    HBITMAP bitmap = 0;
    std::vector<HDC> dcs;
};

Canvas& TheCanvas() {
    static Canvas canvas;
    return canvas;
}

WindowState Query(HWND hwnd) { return ActiveClient()->Query(hwnd); }

RECT ToRECT(const module::Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

Surface* PictureOf(const Canvas& c) {
    gdi::GdiObject* bm = gdi::FindObject(c.bitmap, gdi::ObjectKind::Bitmap);
    return bm ? bm->surface.get() : nullptr;
}

// A picture of the client's size, made at the first GetDC.
bool EnsurePicture(HWND hwnd, int width, int height) {
    Canvas& c = TheCanvas();
    if (Surface* s = PictureOf(c); s && c.hwnd == hwnd && s->width == width && s->height == height) return true;
    if (!c.dcs.empty()) return false;    // still drawn on: keep it as it is
    if (c.bitmap) DeleteObject(c.bitmap);
    c.bitmap = 0;
    HDC screen = gdi::NewDc(gdi::DcKind::Screen, 0);
    if (!screen) return false;
    c.bitmap = CreateCompatibleBitmap(screen, width, height);
    gdi::FreeDc(screen);
    c.hwnd = hwnd;
    return c.bitmap != 0;
}

void ResetHookFn() { TheCanvas() = Canvas{}; }
ResetHook resetHook(&ResetHookFn);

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
    if (!client || !c.bitmap) return;
    if (const Surface* s = PictureOf(c)) client->SendChanges(c.hwnd, *s);
}

void ResetRemoteWindows() { ResetHookFn(); }

}  // namespace plat::remote
