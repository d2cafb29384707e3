// preload.h - what a program's dialogs need, made ready before it is
// needed.
// Provided by the dialog part (platform/src/dialog).
#pragma once

#include "../../include/system16.h"

namespace plat::dialog {

// Loads the fonts of every dialog template of the module (and the system's
// own faces), registers the dialog classes and loads the icons the
// templates show, so that a dialog opened later (the password prompt of a
// protected saver, perhaps with little memory left) needs no font lookup
// or file.  False when memory ran out on the way.
bool PreloadDialogs(HINSTANCE instance);

}  // namespace plat::dialog
