// resources.cpp - a running module's strings, dialog templates and bitmaps.
#include <cstring>

#include "resources.h"
#include "ansi.h"
#include "module_registry.h"

namespace plat::kernel {

// "#123" names resource 123, as a number written as text did in the old system.
ResourceId ResourceId::From(LPCSTR nameOrInt) {
    ResourceId id;
    // A pointer whose high word is zero carries the number itself, so this test must come before
    // anything reads it as text. A null pointer also passes it and becomes number 0.
    if (IS_INTRESOURCE(nameOrInt)) {
        id.isNumber = true;
        id.number = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrInt));
        return id;
    }
    const std::string_view text = nameOrInt;
    // Two to six characters means '#' and one to five digits, so value stays at or below 99999 and
    // can't overflow. "#70000" gets this far, fails the 0xFFFF test and is kept as a name.
    if (text.size() >= 2 && text.size() <= 6 && text[0] == '#') {
        unsigned value = 0;
        bool digits = true;
        for (char c : text.substr(1)) {
            if (c < '0' || c > '9') { digits = false; break; }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (digits && value <= 0xFFFF) {
            id.isNumber = true;
            id.number = static_cast<WORD>(value);
            return id;
        }
    }
    id.isNumber = false;
    id.name.reserve(text.size());
    // operator< compares names byte by byte, so upper-casing here is what makes the map lookups
    // ignore case.
    for (unsigned char c : text) id.name += static_cast<char>(AnsiUpperChar(c));
    return id;
}

bool ResourceId::operator<(const ResourceId& o) const {
    if (isNumber != o.isNumber) return isNumber;   // numbers first
    if (isNumber) return number < o.number;
    return name < o.name;
}

const ModuleResources* ResourcesOf(HINSTANCE instance) {
    const ModuleInstance* m = FindModuleInstance(instance);
    // The pointer leads into the module instance, which keeps ownership; it must not be used after
    // the instance is gone.
    return m ? &m->resources : nullptr;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name) {
    const ModuleResources* r = ResourcesOf(instance);
    // Without the test for null, From would turn a null name into number 0 and look that up.
    if (!r || !name) return nullptr;
    auto it = r->dialogs.find(ResourceId::From(name));
    return it == r->dialogs.end() ? nullptr : &it->second;
}

const std::vector<unsigned char>* FindBitmapResource(HINSTANCE instance, LPCSTR name) {
    const ModuleResources* r = ResourcesOf(instance);
    if (!r || !name) return nullptr;
    auto it = r->bitmaps.find(ResourceId::From(name));
    return it == r->bitmaps.end() ? nullptr : &it->second;
}

}  // namespace plat::kernel

INT LoadString(HINSTANCE instance, UINT id, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    // Emptied before the lookup, so a missing module or string leaves the caller an empty text.
    buffer[0] = '\0';
    const plat::kernel::ModuleResources* r = plat::kernel::ResourcesOf(instance);
    if (!r) return 0;
    auto it = r->strings.find(id);
    if (it == r->strings.end()) return 0;
    // A string with a zero byte inside ends there, as the caller sees it.
    const std::string& text = it->second;
    size_t length = std::strlen(text.c_str());
    // One byte is kept for the closing zero: with size 5, "Options" is stored as "Opti" and 4 is
    // returned.
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<INT>(length);
}
