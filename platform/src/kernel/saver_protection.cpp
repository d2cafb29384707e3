// saver_protection.cpp - the password setting of the running saver, read
// so that a failure reads as protected.
#include "saver_protection.h"

#include <cstring>
#include <string>
#include <string_view>

#include "environment.h"
#include "profile_store.h"

namespace plat::kernel {
namespace {

constexpr std::string_view kSaverPrefix = "SCRNSAVE :";
constexpr const char* kSettingsFile = "control.ini";
constexpr const char* kSectionPrefix = "Screen Saver.";
constexpr const char* kProtectedKey = "PWProtected";

// The saver's name in its module description, "" for another program.
std::string_view SaverName(const ModuleImage* image) {
    if (!image || !image->description) return {};
    std::string_view description = image->description;
    if (description.substr(0, kSaverPrefix.size()) != kSaverPrefix) return {};
    return description.substr(kSaverPrefix.size());
}

// Read as GetPrivateProfileInt reads it: the leading digits in 16 bits,
// and a value without digits as the default 0.
bool NonZero(std::string_view value) {
    uint16_t result = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        result = static_cast<uint16_t>(result * 10 + static_cast<uint16_t>(c - '0'));
    }
    return result != 0;
}

}  // namespace

SaverProtection ReadSaverProtection() {
    const std::string_view name = SaverName(RunningProgramImage());
    if (name.empty()) return SaverProtection::Off;
    const ProfileReading reading = ReadProfileChecked(ProfilePath(kSettingsFile));
    if (reading.failed) return SaverProtection::Unreadable;
    const auto value = reading.file->Value(std::string(kSectionPrefix) + std::string(name), kProtectedKey);
    return value && NonZero(*value) ? SaverProtection::On : SaverProtection::Off;
}

bool SaverProtected() { return ReadSaverProtection() != SaverProtection::Off; }

}  // namespace plat::kernel
