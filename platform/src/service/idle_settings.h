// idle_settings.h - the service's settings, the old desktop's own:
// ScreenSaveActive and ScreenSaveTimeOut in the [windows] section of
// win.ini in the Windows directory.  The service only reads them.
#pragma once

#include <string>

namespace plat::service {

inline constexpr int kDefaultDelaySeconds = 600;
// The old system kept the delay in a 16-bit signed count of seconds.
inline constexpr int kLongestDelaySeconds = 32767;

struct IdleSettings {
    bool active = true;                       // ScreenSaveActive: 1 starts the saver, 0 never
    int delaySeconds = kDefaultDelaySeconds;  // ScreenSaveTimeOut: seconds of idle before it starts
};

// Reads the settings afresh each time.  A value that is not valid is said
// on stderr (once for each bad text, not at every reading) and the default
// used in its place.
class SettingsReader {
public:
    IdleSettings Read();

private:
    std::string saidActive_;    // the last bad texts said, so that a re-read says them no more
    std::string saidTimeOut_;
};

// The parsers, for the reader and its tests: false when text is not valid.
bool ParseActive(const std::string& text, bool* active);
bool ParseDelay(const std::string& text, int* seconds);

}  // namespace plat::service
