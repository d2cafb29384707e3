// host_names.cpp - case-blind lookup of a folder entry.
#include "host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include "ansi.h"

namespace plat::kernel {

// Tries the exact name with lstat first, so a dangling link still counts as present, and only then
// scans the folder. Among several case variants, readdir's order decides; an unreadable folder
// gives "".
std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
    struct stat st;
    if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    DIR* d = opendir(folder.c_str());
    if (!d) return "";
    std::string found;
    while (const dirent* entry = readdir(d)) {
        if (AnsiEqualNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace plat::kernel
