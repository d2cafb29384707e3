// saver_process.cpp - starting and reaping the saver.
#include "saver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "../internal/backend.h"

extern char** environ;

namespace plat::service {
namespace {

constexpr const char* kDeletedSuffix = " (deleted)";

// The path of the running executable.  After an upgrade has replaced the
// file, the link names it with a suffix; the new file at the same path is
// the saver to start.
std::string OwnExecutable() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, size_t(n));
    const size_t suffix = std::strlen(kDeletedSuffix);
    if (exe.size() > suffix && exe.compare(exe.size() - suffix, suffix, kDeletedSuffix) == 0)
        exe.resize(exe.size() - suffix);
    return exe;
}

void SayEnd(int status) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0) return;
        std::fprintf(stderr, "tessaly: the saver ended with status %d%s; it is started again after the next idle period\n",
                     code, code == kStatusNoDisplay ? " (no display)" : "");
    } else if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "tessaly: the saver was ended by signal %d (%s); it is started again after the next idle period\n",
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
    }
}

}  // namespace

SaverProcess::SaverProcess() : exe_(OwnExecutable()) {}

bool SaverProcess::Start(int64_t nowMs) {
    if (Running()) return true;
    if (exe_.empty()) {
        std::fprintf(stderr, "tessaly: can't find the service's own executable (/proc/self/exe)\n");
        return false;
    }
    // The service waits on its signals through a descriptor, with them
    // blocked; the saver gets them back as a program expects them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    char* argv[] = {const_cast<char*>("tessaly"), const_cast<char*>("/s"), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, exe_.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "tessaly: can't start the saver %s: %s\n", exe_.c_str(), std::strerror(error));
        return false;
    }
    pid_ = pid;
    startedAtMs_ = nowMs;
    return true;
}

bool SaverProcess::Reap() {
    if (!Running()) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        return false;
    }
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended != pid_) return false;
    pid_ = -1;
    SayEnd(status);
    return true;
}

}  // namespace plat::service
