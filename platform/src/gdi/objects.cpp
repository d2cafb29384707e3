// objects.cpp - the handle table, stock objects, pens and brushes, and the
// calls that select, delete and describe objects.
#include "objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "../kernel/faults.h"
#include "../kernel/reset.h"
#include "system_objects.h"
#include "dc.h"
#include "font.h"

namespace plat::gdi {

namespace {

// Handles below this stay free, so that a brush given as a system colour
// plus one (COLOR_WINDOW + 1, as window classes do) can never be mistaken
// for an object.
constexpr WORD kFirstHandle = 0x0100;
constexpr WORD kLastHandle = 0xFFFF;
constexpr INT kStockCount = SYSTEM_FIXED_FONT + 1;

// Deleted objects' records kept for new ones, at most: a program that makes
// and deletes a brush for every tile it paints then allocates nothing.
constexpr size_t kSpareRecords = 64;

struct Table {
    using Objects = std::unordered_map<WORD, std::unique_ptr<GdiObject>>;
    Objects objects;
    std::vector<Objects::node_type> spare;    // records of deleted objects, their handles free
    std::unordered_map<WORD, std::unique_ptr<Dc>> dcs;
    WORD next = kFirstHandle;
    std::array<HGDIOBJ, kStockCount> stock{};
    HBITMAP stockBitmap = 0;
    std::map<const FontFace*, HFONT> fonts;

    bool Used(WORD h) const { return objects.count(h) || dcs.count(h); }

    // Handles grow; after the last one the search starts over at the first
    // and takes the next one not in use, so a live handle is never handed
    // out twice.
    WORD Allocate() {
        for (uint32_t tries = 0; tries <= uint32_t(kLastHandle - kFirstHandle); ++tries) {
            WORD h = next;
            next = (next == kLastHandle) ? kFirstHandle : WORD(next + 1);
            if (!Used(h)) return h;
        }
        return 0;
    }
};

Table& T() {
    static Table table;
    return table;
}

void ResetObjects() { T() = Table{}; }
kernel::ResetHook resetObjects(&ResetObjects);

GdiObject MakeSolid(ObjectKind kind, INT style, COLORREF color, bool stock) {
    GdiObject o;
    o.kind = kind;
    o.style = style;
    o.color = color & 0xFFFFFF;
    o.stock = stock;
    return o;
}

HGDIOBJ MakeStock(INT index) {
    switch (index) {
    case WHITE_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, RGB(255, 255, 255), true));
    case LTGRAY_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, RGB(192, 192, 192), true));
    case GRAY_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, RGB(128, 128, 128), true));
    case DKGRAY_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, RGB(64, 64, 64), true));
    case BLACK_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, RGB(0, 0, 0), true));
    case NULL_BRUSH: return AddObject(MakeSolid(ObjectKind::Brush, kBrushNull, 0, true));
    case WHITE_PEN: return AddObject(MakeSolid(ObjectKind::Pen, PS_SOLID, RGB(255, 255, 255), true));
    case BLACK_PEN: return AddObject(MakeSolid(ObjectKind::Pen, PS_SOLID, RGB(0, 0, 0), true));
    case NULL_PEN: return AddObject(MakeSolid(ObjectKind::Pen, PS_NULL, 0, true));
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return FontHandle(&FixedFace());
    case ANSI_VAR_FONT: return FontHandle(&FaceFor("MS Sans Serif", 8));
    case SYSTEM_FONT: {
        // Every new DC selects it, but most never draw text (a demo's tiles):
        // its face is left to be found when text is first drawn or measured,
        // which a font without a face stands for.  Finding it loads the
        // font files, a megabyte of memory a process.
        auto o = std::make_unique<GdiObject>();
        o->kind = ObjectKind::Font;
        o->stock = true;
        return AddObject(std::move(o));
    }
    case DEVICE_DEFAULT_FONT: return Stock(SYSTEM_FONT);
    case DEFAULT_PALETTE: {
        auto o = std::make_unique<GdiObject>();
        o->kind = ObjectKind::Palette;
        o->stock = true;
        return AddObject(std::move(o));
    }
    default: return 0;
    }
}

template <class T>
INT CopyOut(const T& value, INT size, LPVOID buffer) {
    if (!buffer) return INT(sizeof(T));
    if (size <= 0) return 0;
    INT n = std::min<INT>(size, INT(sizeof(T)));
    std::memcpy(buffer, &value, size_t(n));
    return n;
}

}  // namespace

GdiObject* FindObject(HGDIOBJ handle) {
    auto it = T().objects.find(handle);
    return it == T().objects.end() ? nullptr : it->second.get();
}

GdiObject* FindObject(HGDIOBJ handle, ObjectKind kind) {
    GdiObject* o = FindObject(handle);
    return (o && o->kind == kind) ? o : nullptr;
}

Dc* FindDc(HDC handle) {
    auto it = T().dcs.find(handle);
    return it == T().dcs.end() ? nullptr : it->second.get();
}

HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
    WORD h = T().Allocate();
    if (h) T().objects.emplace(h, std::move(object));
    return h;
}

HGDIOBJ AddObject(GdiObject object) {
    Table& t = T();
    if (t.spare.empty()) return AddObject(std::make_unique<GdiObject>(std::move(object)));
    WORD h = t.Allocate();
    if (!h) return 0;
    Table::Objects::node_type node = std::move(t.spare.back());
    t.spare.pop_back();
    node.key() = h;
    *node.mapped() = std::move(object);
    t.objects.insert(std::move(node));
    return h;
}

HDC AddDc(std::unique_ptr<Dc> dc) {
    WORD h = T().Allocate();
    if (h) T().dcs.emplace(h, std::move(dc));
    return h;
}

void RemoveObject(HGDIOBJ handle) {
    Table& t = T();
    Table::Objects::node_type node = t.objects.extract(handle);
    if (node && t.spare.size() < kSpareRecords) {
        *node.mapped() = GdiObject{};    // what it held (a bitmap's pixels) goes now
        t.spare.push_back(std::move(node));
    }
}
void RemoveDc(HDC handle) { T().dcs.erase(handle); }

HGDIOBJ Stock(INT index) {
    if (index < 0 || index >= kStockCount) return 0;
    HGDIOBJ& h = T().stock[size_t(index)];
    if (!h) h = MakeStock(index);
    return h;
}

HBITMAP StockBitmap() {
    HBITMAP& h = T().stockBitmap;
    if (!h) {
        auto o = std::make_unique<GdiObject>();
        o->kind = ObjectKind::Bitmap;
        o->stock = true;
        o->mono = true;
        o->surface = std::make_unique<Surface>(1, 1, 0);
        h = AddObject(std::move(o));
    }
    return h;
}

HFONT FontHandle(const FontFace* face) {
    // The system face, once found, is still the one stock font.
    if (face == &SystemFace()) return Stock(SYSTEM_FONT);
    auto& fonts = T().fonts;
    auto it = fonts.find(face);
    if (it != fonts.end()) return it->second;
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Font;
    o->stock = true;
    o->face = face;
    HFONT h = AddObject(std::move(o));
    if (h) fonts.emplace(face, h);
    return h;
}

void Retain(HGDIOBJ handle) {
    if (GdiObject* o = FindObject(handle)) ++o->selections;
}

void Release(HGDIOBJ handle) {
    if (GdiObject* o = FindObject(handle); o && o->selections > 0) --o->selections;
}

}  // namespace plat::gdi

namespace plat::gdi {

HBRUSH MakeStockBrush(COLORREF color) {
    return gdi::AddObject(gdi::MakeSolid(gdi::ObjectKind::Brush, gdi::kBrushSolid, color, true));
}

namespace {
HBRUSH (*g_sysColorBrushes)(INT index) = nullptr;
}  // namespace

void SetSysColorBrushSource(HBRUSH (*source)(INT index)) { g_sysColorBrushes = source; }

HBRUSH AskSysColorBrush(INT index) { return g_sysColorBrushes ? g_sysColorBrushes(index) : 0; }

int LiveGdiObjects() {
    int live = int(gdi::T().dcs.size());
    for (const auto& [h, o] : gdi::T().objects)
        if (!o->stock) ++live;
    return live;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HGDIOBJ GetStockObject(INT index) { return Stock(index); }

HBRUSH CreateSolidBrush(COLORREF color) {
    if (plat::kernel::ShouldFail(plat::kernel::Fault::CreateSolidBrush)) return 0;
    return AddObject(MakeSolid(ObjectKind::Brush, kBrushSolid, color, false));
}

HPEN CreatePen(INT style, INT width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
    GdiObject pen = MakeSolid(ObjectKind::Pen, style, color, false);
    pen.width = width < 1 ? 1 : width;
    return AddObject(std::move(pen));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = FindDc(hdc);
    GdiObject* o = FindObject(object);
    if (!dc || !o) return 0;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case ObjectKind::Pen: slot = &dc->attrs.pen; break;
    case ObjectKind::Brush: slot = &dc->attrs.brush; break;
    case ObjectKind::Font: slot = &dc->attrs.font; break;
    case ObjectKind::Bitmap:
        // Only a memory DC draws into a bitmap, and a bitmap is in at most
        // one DC at a time (the shared stock bitmap aside).
        if (dc->kind != DcKind::Memory) return 0;
        if (!o->stock && o->selections > 0 && dc->attrs.bitmap != object) return 0;
        slot = &dc->attrs.bitmap;
        break;
    case ObjectKind::Palette: return 0;
    }
    HGDIOBJ previous = *slot;
    if (previous == object) return previous;
    Retain(object);
    Release(previous);
    *slot = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindObject(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    // A selected object stays alive, as the old system kept it: the DC
    // still draws with it.
    if (o->selections > 0) return FALSE;
    RemoveObject(object);
    return TRUE;
}

INT GetObject(HGDIOBJ object, INT size, LPVOID buffer) {
    GdiObject* o = FindObject(object);
    if (!o) return 0;
    switch (o->kind) {
    case ObjectKind::Bitmap: {
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = INT(o->surface->width);
        bm.bmHeight = INT(o->surface->height);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = o->mono ? 1 : kColorBitsPixel;
        int bits = o->surface->width * bm.bmBitsPixel;
        bm.bmWidthBytes = INT(((bits + 15) / 16) * 2);   // rows are word aligned
        bm.bmBits = nullptr;
        return CopyOut(bm, size, buffer);
    }
    case ObjectKind::Pen: {
        LOGPEN lp{};
        lp.lopnStyle = UINT(o->style);
        lp.lopnWidth = POINT{o->width, 0};
        lp.lopnColor = o->color;
        return CopyOut(lp, size, buffer);
    }
    case ObjectKind::Brush: {
        LOGBRUSH lb{};
        lb.lbStyle = UINT(o->style);
        lb.lbColor = o->color;
        lb.lbHatch = 0;
        return CopyOut(lb, size, buffer);
    }
    case ObjectKind::Font:
    case ObjectKind::Palette: return 0;
    }
    return 0;
}

BOOL UnrealizeObject(HGDIOBJ object) { return FindObject(object) ? TRUE : FALSE; }
