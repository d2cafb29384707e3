// environment.h - where the system keeps its files, and which program runs.
// Provided by the kernel part (platform/src/kernel).
#pragma once

#include <string>

#include "../../include/system16.h"
#include "../../include/tessaly/module_image.h"

namespace plat::kernel {

// The Windows directory: control.ini, control.hlp.  The Session sets it
// before the program starts (from TESSALY_WINDIR or a test's folder).
void SetWindowsDirectory(const std::string& path);
// A process with no Windows directory at all (a demo module's): every
// settings file reads empty and no write succeeds.  WindowsDirectory() is
// then "", until one is set again.
void ClearWindowsDirectory();
const std::string& WindowsDirectory();
// The host folder that drive C: stands for (TESSALY_ROOT).
void SetRootDirectory(const std::string& path);
const std::string& RootDirectory();
// The defaults when the variables are not set: $XDG_CONFIG_HOME/tessaly,
// else ~/.config/tessaly; the root defaults to the folder of the running
// executable that holds the sample demo module.
std::string DefaultWindowsDirectory();
std::string DefaultRootDirectory();
// The installation's own files that the system reads (its help files):
// share/tessaly beside the executable's bin/ when there is one, else the
// executable's own folder (a build tree, where the build copies them).
std::string SystemFilesDirectory();

// The user's private runtime folder for Tessaly ($XDG_RUNTIME_DIR/tessaly,
// else /tmp/tessaly-UID), made when missing; "" when it is not this
// user's alone (someone else could fake or hide what is kept there).
std::string RuntimeFolder();

// Registers a running module instance with its image (resources, exports,
// file name); returns its instance handle.
HINSTANCE RegisterModuleInstance(const ModuleImage& image);
const ModuleImage* ImageOf(HINSTANCE instance);
// The image of the program this process runs: the first module registered
// since the system was reset; null before.
const ModuleImage* RunningProgramImage();

// Another copy of a module runs, in this process or another of the same
// user with the same Windows directory and on the same screen (scope: empty
// for the desktop's own, else the host window's name).  Held while a
// program runs.
class InstanceLock {
public:
    InstanceLock(const std::string& moduleName, const std::string& windowsDir, const std::string& scope = "");
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool anotherRuns() const { return another_; }
private:
    bool another_ = false;
    int fd_ = -1;
    std::string path_;
};

}  // namespace plat::kernel
