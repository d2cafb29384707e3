// profile_store.h - settings files on the host: where they are, reading
// them through a cache, and replacing them whole.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "profile_file.h"

namespace plat::kernel {

// The host path of a settings file named by a program: a plain file name
// in the Windows directory, matched ignoring case.  A name with a folder
// in it (a separator, a drive, "." or "..") is refused with "", so that no
// name can reach outside the Windows directory.  A null name is win.ini.
std::string ProfilePath(const char* fileName);

// A reading of a settings file.  failed: the file is there (or may be)
// but could not be read: out of file handles or memory, no permission, an
// I/O error, not a regular file.  The file is then the last good reading
// of it, so that a failure never turns a setting into its default; an
// empty file when there was none.  A missing file is no failure: it reads
// as empty.
struct ProfileReading {
    std::shared_ptr<const ProfileFile> file;
    bool failed = false;
};
ProfileReading ReadProfileChecked(const std::string& path);

// The parsed file, from the cache while the file is unchanged (same
// device, inode, size and times); as ReadProfileChecked, without saying
// whether it failed.
std::shared_ptr<const ProfileFile> ReadProfile(const std::string& path);
// Forgets every cached file.
void FlushProfileCache();

// Applies edit to the file under an exclusive lock beside it and replaces
// the file whole: a new file is written, flushed to disk and renamed over
// it.  edit returns whether it changed anything; nothing is written when
// not.  partialBytes > 0: the write fails on purpose after that many
// bytes of the new file (a test's fault).  False when the file was not
// replaced; it is then as before.
bool UpdateProfile(const std::string& path, const std::function<bool(ProfileFile&)>& edit, size_t partialBytes);

// Called by a write that fails on purpose, once the new file is partly
// written: lets a test stop the process right there.
void SetProfileInterruptionHook(void (*hook)());

}  // namespace plat::kernel
