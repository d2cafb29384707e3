// screen_cover.h - whether the program covers the screen, as the host
// window's kind follows it.
#pragma once

namespace plat::user {

// The program shows a top-most pop-up over the whole screen (its saver window).
bool ProgramCoversScreen();
// Tells the host backend, at once, whether the program covers the screen:
// called on every change of the windows' layout, so that the host window
// covers the desktop the moment the saver window shows and uncovers it the
// moment the saver window hides, before the program does anything else.
void FollowScreenCover();

}  // namespace plat::user
