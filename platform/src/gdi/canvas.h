// canvas.h - one drawing call's view of a DC: the DC, where its pixels go
// and the painter that writes them, opened at the start of the call.
#pragma once

#include <optional>

#include "dc.h"
#include "font.h"
#include "objects.h"
#include "painter.h"

namespace plat::gdi {

class Canvas {
public:
    explicit Canvas(HDC hdc);
    bool ok() const { return painter_.has_value(); }
    Dc& dc() { return *dc_; }
    const DcAttributes& attrs() const { return dc_->attrs; }
    Painter& painter() { return *painter_; }
    const Target& target() const { return target_; }

    // Logical coordinates to surface pixels.
    POINT Map(int x, int y) const;
    Rect MapRect(int left, int top, int right, int bottom) const;

    GdiObject* Pen() const { return FindObject(dc_->attrs.pen, ObjectKind::Pen); }
    GdiObject* Brush() const { return FindObject(dc_->attrs.brush, ObjectKind::Brush); }
    const FontFace& Font() const;

private:
    Dc* dc_ = nullptr;
    Target target_;                      // its clip handed on to the painter
    std::optional<Painter> painter_;     // in place: a drawing call allocates nothing for it
};

// A brush handle as the drawing calls take it: an object, or a system
// colour index plus one, as window classes name their background.
GdiObject* ResolveBrush(HBRUSH brush);
// Whether a pen or brush paints at all.
bool Paints(const GdiObject* penOrBrush);

}  // namespace plat::gdi
