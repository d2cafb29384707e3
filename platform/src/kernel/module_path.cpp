// module_path.cpp - a program's path (drive letters, backslashes) on the host.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "environment.h"
#include "load_module.h"
#include "ansi.h"
#include "host_names.h"

namespace plat::kernel {
namespace {

// Resolves a program's path to an existing host file by walking it one component at a time. Paths
// are held as lists of folder names: the drive or current folder gives the starting list, each
// component then extends or shortens it, and Join turns it back into text for the host calls. The
// walk stops at the first component that fails, and that component's position decides between
// codes 2 and 3.
constexpr UINT kFileNotFound = 2;
constexpr UINT kPathNotFound = 3;
constexpr UINT kAccessDenied = 5;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "/srv//c/" gives {srv, c} and "/" gives an empty list, which Join
// turns back into "/".
std::vector<std::string> SplitFolders(const std::string& host) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : host) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string Join(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out;
}

// Compares whole names, so /srv/cd does not count as inside /srv/c, as a plain text prefix would.
bool StartsWithFolder(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
    if (path.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (path[i] != folder[i]) return false;
    return true;
}

}  // namespace

UINT MapProgramPath(LPCSTR path, std::string* hostPath) {
    if (!path || !*path) return kFileNotFound;
    std::string text = path;

    // The starting folder and the drive's root, which ".." never climbs above.
    std::vector<std::string> base, driveRoot;
    if (text.size() >= 2 && text[1] == ':') {
        const unsigned char drive = AnsiUpperChar(static_cast<unsigned char>(text[0]));
        if (drive == 'C') base = SplitFolders(RootDirectory());
        else if (drive == 'Z') base = {};
        else return kPathNotFound;   // no such drive
        driveRoot = base;
        // With the drive gone, a leading separator makes no difference: "C:a.exe" and "C:\a.exe"
        // both start at the drive's root.
        text.erase(0, 2);
    } else if (IsSeparator(text[0])) {
        base = SplitFolders(RootDirectory());
        driveRoot = base;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return kPathNotFound;
        base = SplitFolders(cwd);
        // The current folder lies on drive C: when it is inside its folder, else on Z:.
        const std::vector<std::string> root = SplitFolders(RootDirectory());
        driveRoot = StartsWithFolder(base, root) ? root : std::vector<std::string>{};
    }

    std::vector<std::string> components;
    std::string part;
    // Runs one step past the end so that the last component, which no separator follows, is stored
    // too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            if (!part.empty()) components.push_back(part);
            part.clear();
        } else {
            part += text[i];
        }
    }

    std::vector<std::string> current = base;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& name = components[i];
        const bool last = i + 1 == components.size();
        if (name == ".") continue;
        if (name == "..") {
            // With root /srv/c and current /srv/c/games, the first ".." drops games and a second
            // one does nothing.
            if (current.size() > driveRoot.size()) current.pop_back();
            continue;
        }
        const std::string folder = Join(current);
        const std::string entry = FindEntryNoCase(folder, name);
        if (entry.empty()) {
            struct stat st;
            // No entry can also mean that the folder itself cannot be reached; errno tells that
            // from a missing name.
            if (stat(folder.c_str(), &st) != 0 && errno == EACCES) return kAccessDenied;
            return last ? kFileNotFound : kPathNotFound;
        }
        current.push_back(entry);
        struct stat st;
        if (stat(Join(current).c_str(), &st) != 0) return last ? kFileNotFound : kPathNotFound;
        if (!last && !S_ISDIR(st.st_mode)) return kPathNotFound;
    }

    const std::string host = Join(current);
    // The loop does not check a path that ends in ".." or has no components: "C:\" arrives here as
    // the root folder and gives 5.
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return kFileNotFound;
    if (S_ISDIR(st.st_mode)) return kAccessDenied;   // a folder given as the file
    if (hostPath) *hostPath = host;
    return 0;
}

}  // namespace plat::kernel
