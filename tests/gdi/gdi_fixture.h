// gdi_fixture.h - helpers for drawing tests: a fresh platform, memory DCs
// over bitmaps of a known size, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/include/system16.h"
#include "platform/src/kernel/reset.h"

namespace gditest {

class Gdi : public ::testing::Test {
protected:
    void SetUp() override { plat::kernel::ResetSystem(); }
};

// A memory DC holding a new colour bitmap of w x h, filled with fill.
struct MemoryCanvas {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HBITMAP previous = 0;
    MemoryCanvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
        HDC screen = GetDC(0);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(0, screen);
        previous = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(fill);
        RECT all{0, 0, INT(w), INT(h)};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    ~MemoryCanvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, INT(x), INT(y)); }
    // The rows of a w x h area as text: ink where the pixel differs from bg.
    std::vector<std::string> Picture(int w, int h, COLORREF bg) const {
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) row += at(x, y) == bg ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }
};

}  // namespace gditest
