// preload.cpp - a module's dialog fonts, classes and icons, loaded ahead.
#include "preload.h"

#include <new>

#include "../gdi/font.h"
#include "../kernel/resources.h"
#include "dialog_internal.h"

namespace plat::dialog {

bool PreloadDialogs(HINSTANCE instance) {
    try {
        if (!EnsureClasses()) return false;
        // The faces load their glyphs once, here; every caption, button and
        // edit of the dialogs draws with one of them.
        gdi::SystemFace();
        gdi::FixedFace();
        const kernel::ModuleResources* resources = kernel::ResourcesOf(instance);
        if (!resources) return true;
        for (const auto& [id, dialog] : resources->dialogs) {
            if ((dialog.style & DS_SETFONT) && !dialog.fontName.empty())
                gdi::FaceFor(dialog.fontName.c_str(), dialog.pointSize);
            for (const kernel::DialogItemTemplate& item : dialog.items) {
                if (lstrcmpi(item.className.c_str(), "STATIC") != 0 || (item.style & 0x0F) != SS_ICON) continue;
                if (item.iconByNumber) LoadIcon(instance, MAKEINTRESOURCE(item.iconNumber));
                else if (!item.text.empty()) LoadIcon(instance, item.text.c_str());
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace plat::dialog
