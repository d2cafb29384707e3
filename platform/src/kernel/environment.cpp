// environment.cpp - where the system keeps its files: the Windows
// directory and the folder that drive C: stands for.
#include "environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace plat {
namespace {

constexpr const char* kConfigFolder = "tessaly";

// Left as they are by ResetSystem: the Session sets both before each run,
// and a value from the run before is as good as the default in between.
std::string& WindowsDir() {
    static std::string dir;
    return dir;
}
std::string& RootDir() {
    static std::string dir;
    return dir;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string ExecutableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == 0 ? "/" : exe.substr(0, slash);
}

}  // namespace

void SetWindowsDirectory(const std::string& path) { WindowsDir() = path; }

const std::string& WindowsDirectory() {
    if (WindowsDir().empty()) WindowsDir() = DefaultWindowsDirectory();
    return WindowsDir();
}

void SetRootDirectory(const std::string& path) { RootDir() = path; }

const std::string& RootDirectory() {
    if (RootDir().empty()) RootDir() = DefaultRootDirectory();
    return RootDir();
}

std::string DefaultWindowsDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + kConfigFolder;
    return HomeDirectory() + "/.config/" + kConfigFolder;
}

// The sample demo module is installed beside the executable.
std::string DefaultRootDirectory() { return ExecutableFolder(); }

}  // namespace plat
