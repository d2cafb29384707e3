// canvas.cpp - opens a DC for one drawing call.
#include "canvas.h"

#include "system_objects.h"

namespace plat::gdi {

namespace {
// A handle is resolved to its Dc, the Dc to a Target, and a painter is built over that target's
// surface and clip. A failure at either step leaves painter_ empty, which ok() reports; callers
// must test it first, since the mapping and font methods use dc_ unchecked.
constexpr int kSysColorLast = COLOR_BTNHIGHLIGHT;
}

Canvas::Canvas(HDC hdc) : dc_(FindDc(hdc)) {
    if (!dc_) return;
    std::optional<Target> t = TargetOf(*dc_);
    if (!t) return;
    target_ = std::move(*t);
    painter_.emplace(*target_.surface, std::move(target_.clip), target_.screen, target_.mono);
}

// The DC's mapping is applied first, then the target's origin moves the device point to surface
// pixels.
POINT Canvas::Map(int x, int y) const {
    POINT p = ToDevice(dc_->attrs, x, y);
    return POINT{INT(p.x + target_.originX), INT(p.y + target_.originY)};
}

Rect Canvas::MapRect(int left, int top, int right, int bottom) const {
    Rect r = ToDeviceRect(dc_->attrs, left, top, right, bottom);
    return Rect{r.left + target_.originX, r.top + target_.originY, r.right + target_.originX,
                r.bottom + target_.originY};
}

const FontFace& Canvas::Font() const {
    GdiObject* f = FindObject(dc_->attrs.font, ObjectKind::Font);
    return (f && f->face) ? *f->face : SystemFace();
}

GdiObject* ResolveBrush(HBRUSH brush) {
    // Values 1 to kSysColorLast + 1 are taken as colours and not looked up as handles: 1 means
    // colour index 0.
    if (brush >= 1 && brush <= kSysColorLast + 1) return FindObject(AskSysColorBrush(INT(brush - 1)), ObjectKind::Brush);
    return FindObject(brush, ObjectKind::Brush);
}

bool Paints(const GdiObject* o) {
    if (!o) return false;
    if (o->kind == ObjectKind::Brush) return o->style != kBrushNull;
    if (o->kind == ObjectKind::Pen) return o->style != PS_NULL;
    return false;
}

}  // namespace plat::gdi
