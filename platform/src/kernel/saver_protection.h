// saver_protection.h - whether the saver this process runs asks for the
// password, as the desktop's screen-saver service reads it.
// Provided by the kernel part (platform/src/kernel).
#pragma once

namespace plat::kernel {

// PWProtected in the running program's section of control.ini ("Screen
// Saver." and the name its module description gives after "SCRNSAVE :").
// True when it reads non-zero, false for 0, a missing file, section or
// key, or a program that is no saver.  Any other failure to read the file
// counts as protected: a saver never loses its lock through a failure.
bool SaverProtected();

// The same reading, telling a failure apart: Unreadable when the settings
// file is there (or may be) but could not be read now.  A saver starting in
// that state does not know its own lock.
enum class SaverProtection { Off, On, Unreadable };
SaverProtection ReadSaverProtection();

}  // namespace plat::kernel
