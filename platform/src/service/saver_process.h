// saver_process.h - the saver the service starts: this same executable
// with `/s`, one at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace plat::service {

class SaverProcess {
public:
    // The executable as the service was started from (/proc/self/exe).
    SaverProcess();

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int64_t StartedAtMs() const { return startedAtMs_; }   // monotonic clock

    // Starts `tessaly /s`; false with a line on stderr when it can't.
    bool Start(int64_t nowMs);

    // Called when a child may have ended (SIGCHLD): true when the saver has,
    // with what became of it said on stderr when it was not a plain end.
    bool Reap();

private:
    std::string exe_;
    pid_t pid_ = -1;
    int64_t startedAtMs_ = 0;
};

}  // namespace plat::service
