// classes.cpp - the window classes of the dialog part: the standard dialog
// class and the BUTTON, STATIC and EDIT controls.  They are system classes
// (instance 0), registered the first time a session needs them.
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

struct ClassSpec {
    const char* name;
    WNDPROC proc;
    UINT style;
    INT wndExtra;
    LPCSTR cursor;
};

bool Register(const ClassSpec& cls) {
    WNDCLASS existing;
    if (GetClassInfo(0, cls.name, &existing)) return true;
    WNDCLASS wc{};
    wc.style = cls.style;
    wc.lpfnWndProc = cls.proc;
    wc.cbWndExtra = cls.wndExtra;
    wc.hInstance = 0;
    wc.hCursor = LoadCursor(0, cls.cursor);
    wc.hbrBackground = 0;      // each paints its own background
    wc.lpszClassName = cls.name;
    return RegisterClass(&wc) != 0;
}

}  // namespace

bool EnsureClasses() {
    static const ClassSpec kClasses[] = {
        {kDialogClass, DialogWndProc, CS_SAVEBITS, DLGWINDOWEXTRA, IDC_ARROW},
        {kButtonClass, ButtonWndProc, 0, 0, IDC_ARROW},
        {kStaticClass, StaticWndProc, 0, 0, IDC_ARROW},
        {kEditClass, EditWndProc, 0, 0, IDC_IBEAM},
    };
    bool ok = true;
    for (const ClassSpec& cls : kClasses) ok = Register(cls) && ok;
    return ok;
}

}  // namespace plat::dialog
