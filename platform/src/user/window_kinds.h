// window_kinds.h - kinds of window that USER's registry knows beside its
// own records.  In a module's process the saver's window it was handed
// lives in the saver's process: its record is not here, and the calls on it
// go over the module's channel.  A kind is a table of the operations USER's
// calls hand over to it; the part that makes such windows registers it.
#pragma once

#include "../../include/system16.h"

namespace plat::user {

struct WindowKind {
    bool (*owns)(HWND hwnd);                    // the handle is a window of this kind
    BOOL (*isWindow)(HWND hwnd);
    BOOL (*isVisible)(HWND hwnd);
    void (*windowRect)(HWND hwnd, LPRECT rect);
    void (*clientRect)(HWND hwnd, LPRECT rect);
    BOOL (*post)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HDC (*getDC)(HWND hwnd);
    bool (*releaseDC)(HWND hwnd, HDC hdc);      // true when hdc was one of the kind's DCs
};

// At static initialisation; kind must outlive the process.
void RegisterWindowKind(const WindowKind* kind);
// The kind of a window that is not one of USER's own records; nullptr for
// USER's own windows and for handles of no window.
const WindowKind* KindOf(HWND hwnd);

}  // namespace plat::user
