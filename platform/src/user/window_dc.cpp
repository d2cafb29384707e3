// window_dc.cpp - the DCs of windows and of the screen: GetDC, GetWindowDC,
// ReleaseDC, and painting with BeginPaint and EndPaint.  GDI draws through
// them; USER tells it where each window lies and what of it shows.
#include <cstring>

#include "../gdi/dc.h"
#include "../gdi/objects.h"
#include "../gdi/window_placement.h"
#include "../kernel/faults.h"
#include "layout.h"
#include "paint.h"
#include "window_kinds.h"

using namespace plat;
using namespace plat::gdi;

namespace {

HDC WindowDc(HWND hwnd, DcKind kind) {
    if (!hwnd) return NewDc(DcKind::Screen, 0);
    if (!IsWindow(hwnd)) return 0;
    return NewDc(kind, hwnd);
}

RECT ToRECT(const Rect& r) { return RECT{INT(r.left), INT(r.top), INT(r.right), INT(r.bottom)}; }

bool PlacementOf(HWND hwnd, bool wholeWindow, WindowPlacement* out) {
    Rect window, client;
    if (!user::WindowScreenRects(hwnd, &window, &client)) return false;
    const Rect& base = wholeWindow ? window : client;
    out->originX = base.left;
    out->originY = base.top;
    out->visible = user::VisibleRects(hwnd, !wholeWindow);
    return true;
}

// The DCs GDI hands out on windows ask USER where their window is.
const bool g_placementsAnswered = (SetWindowPlacementSource({user::LayoutVersion, PlacementOf}), true);

}  // namespace

HDC GetDC(HWND hwnd) {
    if (kernel::ShouldFail(kernel::Fault::GetDC)) return 0;
    if (const user::WindowKind* k = user::KindOf(hwnd)) return k->getDC(hwnd);    // a module drawing on its saver's window
    return WindowDc(hwnd, DcKind::Client);
}

HDC GetWindowDC(HWND hwnd) { return WindowDc(hwnd, DcKind::Window); }

INT ReleaseDC(HWND hwnd, HDC hdc) {
    if (const user::WindowKind* k = user::KindOf(hwnd); k && k->releaseDC(hwnd, hdc)) return 1;
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    // Memory DCs go with DeleteDC and paint DCs with EndPaint.
    if (dc->kind != DcKind::Screen && dc->kind != DcKind::Client && dc->kind != DcKind::Window) return 0;
    FreeDc(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps || !hwnd || !IsWindow(hwnd)) return 0;
    std::memset(ps, 0, sizeof(*ps));
    Rect update;
    bool erase = false;
    // With nothing to update, the DC is clipped to nothing, as the update
    // region it stands for is empty.
    if (!user::TakeUpdateRegion(hwnd, &update, &erase)) {
        update = Rect{};
        erase = false;
    }
    HDC hdc = NewDc(DcKind::Paint, hwnd);
    if (!hdc) return 0;
    FindDc(hdc)->paintRect = update;
    ps->hdc = hdc;
    ps->rcPaint = ToRECT(update);
    if (erase) {
        // fErase tells the painter the background still needs erasing:
        // the erase message answered 0, leaving it undone.
        LRESULT erased = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(hdc), 0);
        ps->fErase = erased == 0 ? TRUE : FALSE;
    }
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return;
    Dc* dc = FindDc(ps->hdc);
    if (dc && dc->kind == DcKind::Paint) FreeDc(ps->hdc);
}
