// profile_path.cpp - which host file a settings file name stands for.
#include <string_view>

#include "environment.h"
#include "host_names.h"
#include "profile_store.h"

namespace plat::kernel {
namespace {
constexpr const char* kDefaultProfile = "win.ini";
}

std::string ProfilePath(const char* fileName) {
    const std::string_view name = fileName ? fileName : kDefaultProfile;
    if (name.empty() || name == "." || name == "..") return "";
    if (name.find_first_of("/\\:") != std::string_view::npos) return "";
    const std::string& folder = WindowsDirectory();
    if (folder.empty()) return "";
    const std::string found = FindEntryNoCase(folder, std::string(name));
    return folder + "/" + (found.empty() ? std::string(name) : found);
}

}  // namespace plat::kernel
