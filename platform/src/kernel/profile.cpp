// profile.cpp - the private-profile calls: settings files in the Windows
// directory.
#include <cstring>
#include <string_view>

#include "../../include/system16.h"
#include "environment.h"
#include "faults.h"
#include "profile_store.h"

namespace {

// Copies text into buffer, cut to size - 1 bytes; the length copied.
INT CopyCut(std::string_view text, LPSTR buffer, INT size) {
    size_t length = text.size();
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<INT>(length);
}

// A list of names, each ended by a zero byte, and one more zero at the
// end.  Cut to fit: the last name is cut and the list still ends with two
// zero bytes; the result is then size - 2.
INT CopyList(const std::string& names, LPSTR buffer, INT size) {
    const size_t room = static_cast<size_t>(size);
    if (names.size() + 1 <= room) {
        std::memcpy(buffer, names.data(), names.size());
        buffer[names.size()] = '\0';
        return static_cast<INT>(names.size());
    }
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, names.data(), room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return static_cast<INT>(room - 2);
}

// A value read ends at a zero byte, as the caller sees text.
std::string_view UpToZero(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

bool IsNameBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    const UINT fallback = static_cast<UINT>(defaultValue);
    if (!section || !key) return fallback;
    const auto profile = plat::kernel::ReadProfile(plat::kernel::ProfilePath(file));
    const auto value = profile->Value(section, key);
    if (!value) return fallback;
    // The leading decimal digits, in the system's 16 bits.
    UINT result = 0;
    size_t digits = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') break;
        result = static_cast<UINT>(result * 10 + static_cast<UINT>(c - '0'));
        ++digits;
    }
    return digits ? result : fallback;
}

INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT size,
                            LPCSTR file) {
    if (!buffer || size <= 0) return 0;
    const auto profile = plat::kernel::ReadProfile(plat::kernel::ProfilePath(file));
    if (!section) return CopyList(profile->SectionNames(), buffer, size);
    if (!key) return CopyList(profile->KeyNames(section), buffer, size);
    if (const auto value = profile->Value(section, key)) return CopyCut(UpToZero(*value), buffer, size);
    return CopyCut(defaultValue ? defaultValue : "", buffer, size);
}

// A null value deletes the key; a null key deletes the section; all three
// null only drops what is cached.  A line break in a name or value would
// turn into lines of their own, other keys or sections, when read back:
// such a write is refused.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section) {
        if (key || value) return FALSE;
        plat::kernel::FlushProfileCache();
        return TRUE;
    }
    int code = 0;
    if (plat::kernel::ShouldFail(plat::kernel::Fault::ProfileWrite, &code) && code <= 0) return FALSE;
    const size_t partial = code > 0 ? static_cast<size_t>(code) : 0;

    const std::string_view sectionName = section;
    if (HasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos) return FALSE;
    if (key) {
        // As the reader sees it: trimmed of blanks.
        std::string_view keyName = key;
        while (!keyName.empty() && IsNameBlank(keyName.front())) keyName.remove_prefix(1);
        while (!keyName.empty() && IsNameBlank(keyName.back())) keyName.remove_suffix(1);
        if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
            keyName.front() == '[' || keyName.front() == ';')
            return FALSE;
        if (value && HasLineBreak(value)) return FALSE;
    }

    const std::string path = plat::kernel::ProfilePath(file);
    if (path.empty()) return FALSE;
    const bool ok = plat::kernel::UpdateProfile(
        path,
        [&](plat::kernel::ProfileFile& f) {
            if (!key) return f.DeleteSection(sectionName);
            if (!value) return f.DeleteKey(sectionName, key);
            return f.SetValue(sectionName, key, value);
        },
        partial);
    return ok ? TRUE : FALSE;
}

// The Windows directory as a host path; the length it needs when buffer is
// too small (and then nothing is copied).
UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const std::string& dir = plat::kernel::WindowsDirectory();
    if (!buffer || dir.size() + 1 > size) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}
