// host_window.h - a window another program hands us to draw the saver in:
// a screen locker's or a saver daemon's, named the way those hosts name it.
//
// A host that locks the screen itself (it holds the keyboard and pointer
// and asks for the password) starts its saver with the window's id in
// XSCREENSAVER_WINDOW, or with the words `-window-id ID` or `-root` on the
// command line.  These are the host's words, not the program's: they are
// taken out here, and the program then sees an ordinary saver-mode start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../internal/backend.h"

namespace plat::backend {

struct HostWindowRequest {
    bool wanted = false;       // draw into a host's window rather than a window of our own
    bool root = false;         // the screen's root window (no id given)
    unsigned long id = 0;      // the X window id, when not root
};

// Takes the host's words out of words.  environmentWindow is the value of
// XSCREENSAVER_WINDOW (nullptr when unset); it names the window when the
// command line holds nothing but host words or a saver-mode word, so that
// an options dialog asked for by name still opens as one.  False, with
// error, for words that can't be meant: an id that is no number, host
// words mixed with other words.
bool TakeHostWindowWords(std::vector<std::string>& words, const char* environmentWindow, HostWindowRequest& out,
                         std::string& error);

// The display that draws into the host's window.  nullptr (error says why)
// when the build has no SDL, there is no X display or the window can't be
// used.
std::unique_ptr<Backend> MakeHostWindowBackend(const HostWindowRequest& request, const BackendOptions& options,
                                               std::string& error);

}  // namespace plat::backend
