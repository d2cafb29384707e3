// settings_watch.h - tells when win.ini in the Windows directory has
// changed (inotify on the folder, so that a file replaced whole by a rename
// is seen as well as one written in place).
#pragma once

#include <string>

namespace plat::service {

class SettingsWatch {
public:
    explicit SettingsWatch(const std::string& windowsDir);
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    int Fd() const { return fd_; }     // readable when something happened in the folder
    // Reads what happened; true when win.ini (any letter case) was among it.
    bool Changed();

private:
    int fd_ = -1;
};

}  // namespace plat::service
