// resources.h - a module's resources, read from its resource script.
//
// The script is the form people edit (resources/*.rc): STRINGTABLE,
// DIALOG templates with CONTROL lines, and NAME BITMAP "file.bmp" lines.
// ParseResourceScript never throws and never reads past its input; an error
// names the line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../../include/system16.h"
#include "../../include/tessaly/module_image.h"

namespace plat::kernel {

// A resource is named by number or by name (names match ignoring case).
struct ResourceId {
    bool isNumber = true;
    WORD number = 0;
    std::string name;              // upper-cased
    static ResourceId From(LPCSTR nameOrInt);
    bool operator<(const ResourceId& o) const;
};

struct DialogItemTemplate {
    WORD id = 0xFFFF;              // 0xFFFF: none
    std::string className;         // "BUTTON", "STATIC", "EDIT", or a registered class
    DWORD style = 0;
    INT x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    std::string text;              // ANSI
    bool iconByNumber = false;     // text named a resource number (SS_ICON "#100" / 100)
    WORD iconNumber = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    INT x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    std::string caption;
    std::string fontName;          // with DS_SETFONT
    INT pointSize = 0;
    std::string className;         // empty: the standard dialog class
    std::vector<DialogItemTemplate> items;
};

struct ModuleResources {
    std::map<UINT, std::string> strings;
    std::map<ResourceId, DialogTemplate> dialogs;
    std::map<ResourceId, std::vector<unsigned char>> bitmaps;   // .bmp file bytes
};

// files: what a BITMAP line's file name refers to.
bool ParseResourceScript(const std::string& text, const ModuleFile* files, size_t fileCount,
                         ModuleResources& out, std::string& error);

// The resources of a running module instance (nullptr for none).
const ModuleResources* ResourcesOf(HINSTANCE instance);
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
const std::vector<unsigned char>* FindBitmapResource(HINSTANCE instance, LPCSTR name);

// The value of a style or constant name used in scripts ("WS_CHILD"), or
// nullopt when unknown.
std::optional<DWORD> ResourceConstant(const std::string& name);

}  // namespace plat::kernel
