// module_processes.h - what the module tests see of module processes, from
// /proc as anyone on the machine would: which processes run a file, and
// in which session.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program/program_test.h"

namespace modtest {

// A folder for drive C: with a copy of a module of its own, so that its
// processes can be told from those of other tests.
struct PrivateRoot {
    std::string dir = progtest::MakeTempDir();
    std::string module = dir + "/ssquil.ssv";
    explicit PrivateRoot(const std::string& source) {
        std::filesystem::copy_file(source, module);
        std::filesystem::permissions(module, std::filesystem::perms::owner_all);
    }
    ~PrivateRoot() { std::filesystem::remove_all(dir); }
};

// Every process for which pick is true, from /proc.
inline std::vector<pid_t> Processes(const std::function<bool(pid_t)>& pick) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid > 0 && pick(pid)) out.push_back(pid);
    }
    closedir(proc);
    return out;
}

// Processes running that file now (zombies, which run nothing, are not).
inline std::vector<pid_t> Running(const std::string& exe) {
    return Processes([&](pid_t pid) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        return !ec && target == exe;
    });
}

// A process's parent and session, from /proc/PID/stat (0 when it is gone).
struct Stat {
    pid_t parent = 0, session = 0;
};
inline Stat StatOf(pid_t pid) {
    std::string stat = progtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    char state = 0;
    int parent = 0, group = 0, session = 0;
    if (paren == std::string::npos ||
        std::sscanf(stat.c_str() + paren + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4)
        return Stat{};
    return Stat{pid_t(parent), pid_t(session)};
}
inline pid_t SessionOf(pid_t pid) { return StatOf(pid).session; }

// Whether a process is the first of a PID namespace below ours.
inline bool FirstOfItsNamespace(pid_t pid) {
    std::string status = progtest::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("NSpid:");
    if (at == std::string::npos) return false;
    std::string line = status.substr(at, status.find('\n', at) - at);
    return line.size() > 2 && line.compare(line.size() - 2, 2, "\t1") == 0;
}

inline bool Eventually(const std::function<bool()>& f, int tries = 1000) {
    for (int i = 0; i < tries; i++) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

// Kills what a failed test left, so that the failure ends there.
inline void KillLeftovers(const std::string& exe) {
    for (pid_t left : Running(exe)) kill(left, SIGKILL);
}

}  // namespace modtest
