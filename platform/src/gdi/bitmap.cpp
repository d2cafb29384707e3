// bitmap.cpp - bitmaps in memory: made empty, from bits, or loaded from a
// module's .bmp resources.
#include <memory>

#include "../kernel/faults.h"
#include "../kernel/resources.h"
#include "bmp_file.h"
#include "dc.h"
#include "objects.h"

using namespace plat;
using namespace plat::gdi;

namespace {

// Bitmaps of whatever depth end up as a Surface of 32-bit pixels holding 0xRRGGBB, with a mono
// flag beside them to record that one is monochrome. The three creators check their input, build
// the Surface and pass it to Add, which moves it into a Bitmap object and returns the handle. A
// refusal returns 0 before any object is registered.
constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(16) * 1024 * 1024;
constexpr uint32_t kWhite = 0xFFFFFF;

HBITMAP Add(std::unique_ptr<Surface> surface, bool mono) {
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Bitmap;
    o->mono = mono;
    o->surface = std::move(surface);
    return AddObject(std::move(o));
}

// Both sides and the pixel count are limited: 4096 x 4096 is exactly kMaxPixels and passes, 4097 x
// 4096 does not.
bool SizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           int64_t(width) * height <= kMaxPixels;
}

}  // namespace

HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0) return 0;
    // An empty size gives the old system's 1 x 1 monochrome bitmap.
    if (width == 0 || height == 0) return Add(std::make_unique<Surface>(1, 1, 0), true);
    if (!SizeAllowed(width, height)) return 0;
    const int depth = int(planes) * int(bitsPerPixel);
    const bool mono = depth == 1;
    auto s = std::make_unique<Surface>(width, height, 0);
    const auto* b = static_cast<const unsigned char*>(bits);
    // Bits of any other depth are not read, yet the bitmap is still created. The caller's buffer
    // must hold height * stride bytes: a monochrome row 17 pixels wide takes 4 bytes, a 24-bit row
    // of 3 pixels takes 10.
    if (b && (mono || depth == 24 || depth == 32)) {
        // Rows of device bitmaps are word aligned.
        const size_t stride = ((size_t(width) * size_t(depth) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = b + size_t(y) * stride;
            uint32_t* out = s->row(y);
            for (int x = 0; x < width; ++x) {
                if (mono) {
                    // The leftmost pixel is the high bit: x = 10 reads bit 5 of byte 1.
                    out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kWhite : 0;
                } else {
                    const unsigned char* p = row + size_t(x) * size_t(depth / 8);
                    // Bytes come blue, green, red; the fourth byte of a 32-bit pixel is dropped.
                    out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
            }
        }
    }
    return Add(std::move(s), mono);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, INT width, INT height) {
    Dc* dc = FindDc(hdc);
    if (!dc || width < 0 || height < 0) return 0;
    if (width == 0 || height == 0) return Add(std::make_unique<Surface>(1, 1, 0), true);
    if (!SizeAllowed(width, height)) return 0;
    // A memory DC is as deep as the bitmap it holds; every other DC is the
    // colour screen.
    GdiObject* held = BitmapOf(*dc);
    bool mono = held && held->mono;
    return Add(std::make_unique<Surface>(width, height, 0), mono);
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    if (kernel::ShouldFail(kernel::Fault::LoadBitmap)) return 0;
    if (!name) return 0;
    const std::vector<unsigned char>* bytes = kernel::FindBitmapResource(instance, name);
    if (!bytes) return 0;
    std::optional<Surface> decoded = DecodeBmp(*bytes);
    if (!decoded) return 0;
    // Even a 1-bit resource becomes a colour bitmap, so BitBlt copies its pixels without swapping
    // in text and background colours.
    return Add(std::make_unique<Surface>(std::move(*decoded)), false);
}
