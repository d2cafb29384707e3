// environment.cpp - where the system keeps its files: the Windows
// directory and the folder that drive C: stands for.
#include "environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace plat::kernel {
namespace {

constexpr const char* kConfigFolder = "tessaly";
// Where an installation keeps its modules, seen from the folder of the
// executable (bin/ -> libexec/tessaly/); set by the build.
#ifndef TESSALY_MODULE_FOLDER_FROM_BIN
#define TESSALY_MODULE_FOLDER_FROM_BIN "../libexec/tessaly"
#endif
// Where an installation keeps its data files (bin/ -> share/tessaly/).
#ifndef TESSALY_DATA_FOLDER_FROM_BIN
#define TESSALY_DATA_FOLDER_FROM_BIN "../share/tessaly"
#endif

// Left as they are by ResetSystem: the Session sets both before each run,
// and a value from the run before is as good as the default in between.
std::string& WindowsDir() {
    static std::string dir;
    return dir;
}
bool& NoWindowsDir() {
    static bool none = false;
    return none;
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

// "/usr/bin/../libexec/tessaly" as "/usr/libexec/tessaly": the drive's
// folder is compared by its components with the current folder.
std::string CanonicalFolder(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

void SetWindowsDirectory(const std::string& path) {
    WindowsDir() = path;
    NoWindowsDir() = false;
}

void ClearWindowsDirectory() {
    WindowsDir().clear();
    NoWindowsDir() = true;
}

const std::string& WindowsDirectory() {
    if (WindowsDir().empty() && !NoWindowsDir()) WindowsDir() = DefaultWindowsDirectory();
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

// Drive C: is the folder that holds the sample demo module: the
// installation's folder for modules when there is one beside the
// executable's, else the executable's own folder (a build tree, where the
// module is built beside it).
std::string DefaultRootDirectory() {
    const std::string exe = ExecutableFolder();
    const std::string modules = exe + "/" + TESSALY_MODULE_FOLDER_FROM_BIN;
    struct stat st {};
    if (stat(modules.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return CanonicalFolder(modules);
    return exe;
}

std::string SystemFilesDirectory() {
    const std::string exe = ExecutableFolder();
    const std::string data = exe + "/" + TESSALY_DATA_FOLDER_FROM_BIN;
    struct stat st {};
    if (stat(data.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return CanonicalFolder(data);
    return exe;
}

}  // namespace plat::kernel
