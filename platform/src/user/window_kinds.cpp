// window_kinds.cpp - the kinds of window registered beside USER's own.
#include "window_kinds.h"

namespace plat::user {
namespace {
constexpr int kMaxKinds = 4;
const WindowKind* g_kinds[kMaxKinds] = {};   // filled at static initialisation, never reset
int g_kindCount = 0;
}  // namespace

void RegisterWindowKind(const WindowKind* kind) {
    if (kind && g_kindCount < kMaxKinds) g_kinds[g_kindCount++] = kind;
}

const WindowKind* KindOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (int i = 0; i < g_kindCount; ++i)
        if (g_kinds[i]->owns(hwnd)) return g_kinds[i];
    return nullptr;
}

}  // namespace plat::user
