// settings_watch.cpp - inotify on the Windows directory, for win.ini.
#include "settings_watch.h"

#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat::service {
namespace {

// A write in place ends with its close; a replacement is a rename into the
// folder; a removal brings the defaults back.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

}  // namespace

SettingsWatch::SettingsWatch(const std::string& windowsDir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, windowsDir.c_str(), kEvents) >= 0) return;
    std::fprintf(stderr, "tessaly: can't watch %s for changes of win.ini (%s); its settings are read at start only\n",
                 windowsDir.c_str(), std::strerror(errno));
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

SettingsWatch::~SettingsWatch() {
    if (fd_ >= 0) close(fd_);
}

bool SettingsWatch::Changed() {
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) changed = true;
            if (event->len > 0 && strcasecmp(event->name, "win.ini") == 0) changed = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

}  // namespace plat::service
