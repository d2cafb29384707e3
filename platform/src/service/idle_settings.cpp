// idle_settings.cpp - ScreenSaveActive and ScreenSaveTimeOut, read from
// win.ini as the platform reads any settings file.
#include "idle_settings.h"

#include <cstdio>
#include <string_view>

#include "../kernel/profile_store.h"

namespace plat::service {
namespace {

constexpr const char* kSection = "windows";
constexpr const char* kActiveKey = "ScreenSaveActive";
constexpr const char* kTimeOutKey = "ScreenSaveTimeOut";

// A bad text is said once: again only when it has been changed in between.
void SayOnce(std::string& said, const std::string& text, const char* key, const char* expected, const char* used) {
    if (said == text) return;
    said = text;
    std::fprintf(stderr, "tessaly: %s=%s in win.ini is not %s; using %s\n", key, text.c_str(), expected, used);
}

}  // namespace

bool ParseActive(const std::string& text, bool* active) {
    if (text != "0" && text != "1") return false;
    *active = text == "1";
    return true;
}

bool ParseDelay(const std::string& text, int* seconds) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kLongestDelaySeconds) return false;
    *seconds = value;
    return true;
}

IdleSettings SettingsReader::Read() {
    kernel::FlushProfileCache();    // told the file changed: not what an earlier read kept
    const auto profile = kernel::ReadProfile(kernel::ProfilePath("win.ini"));
    IdleSettings settings;
    if (const auto value = profile->Value(kSection, kActiveKey)) {
        const std::string text(*value);
        if (ParseActive(text, &settings.active)) saidActive_.clear();
        else SayOnce(saidActive_, text, kActiveKey, "0 or 1", "1");
    } else {
        saidActive_.clear();
    }
    if (const auto value = profile->Value(kSection, kTimeOutKey)) {
        const std::string text(*value);
        if (ParseDelay(text, &settings.delaySeconds)) saidTimeOut_.clear();
        else SayOnce(saidTimeOut_, text, kTimeOutKey, "a number of seconds from 1 to 32767", "600");
    } else {
        saidTimeOut_.clear();
    }
    return settings;
}

}  // namespace plat::service
