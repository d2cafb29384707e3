// rect_calls.cpp - the rectangle helpers (right and bottom exclusive).
#include <algorithm>

#include "../../include/system16.h"

// Implements the rectangle calls as plain coordinate arithmetic. Null pointers are tolerated:
// calls that change a rectangle then do nothing, and the tests and combinations return a fixed
// answer. IntersectRect and UnionRect rely on IsRectEmpty to decide what counts as empty.
void SetRect(LPRECT rect, INT left, INT top, INT right, INT bottom) {
    if (!rect) return;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

void SetRectEmpty(LPRECT rect) { SetRect(rect, 0, 0, 0, 0); }

void CopyRect(LPRECT dst, LPCRECT src) {
    if (dst && src) *dst = *src;
}

// Null and inverted rectangles count as empty too, not just those of zero size.
BOOL IsRectEmpty(LPCRECT rect) { return (!rect || rect->right <= rect->left || rect->bottom <= rect->top) ? TRUE : FALSE; }

BOOL PtInRect(LPCRECT rect, POINT pt) {
    if (!rect) return FALSE;
    return (pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom) ? TRUE : FALSE;
}

void OffsetRect(LPRECT rect, INT dx, INT dy) {
    if (!rect) return;
    rect->left = INT(rect->left + dx);
    rect->right = INT(rect->right + dx);
    rect->top = INT(rect->top + dy);
    rect->bottom = INT(rect->bottom + dy);
}

// Negative amounts shrink, with no clamping: 0..3 shrunk by 2 becomes 2..1, which IsRectEmpty
// reports as empty.
void InflateRect(LPRECT rect, INT dx, INT dy) {
    if (!rect) return;
    rect->left = INT(rect->left - dx);
    rect->right = INT(rect->right + dx);
    rect->top = INT(rect->top - dy);
    rect->bottom = INT(rect->bottom + dy);
}

BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    // Worked out in a local, so dst may be the same rectangle as a or b. Rectangles that only
    // touch, 0..10 and 10..20, give 10..10, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // An empty rectangle is left out, so its coordinates cannot stretch the union.
    if (ea) { *dst = *b; return TRUE; }
    if (eb) { *dst = *a; return TRUE; }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Compares coordinates only, so two empty rectangles at different places are unequal.
BOOL EqualRect(LPCRECT a, LPCRECT b) {
    if (!a || !b) return FALSE;
    return (a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom) ? TRUE : FALSE;
}
