// module_posts.h - the messages a started module may post to the saver
// window it was handed, and when.
//
// A module holds the handle of a window that guards the screen.  It may
// end the saver, but only once the user has been let through: the saver
// window is hidden once the wake-up rules (and the password, when one is
// asked) allow the saver to end, and the module's end command then
// destroys it.  Every other message a module might post (WM_QUIT,
// WM_DESTROY, WM_CLOSE, WM_SYSCOMMAND, commands of the saver's own) could
// end or uncover the saver without the password, so none reaches the
// program: this list is the only door.
#pragma once

#include <cstdint>

#include "../../include/system16.h"
#include "protocol.h"

namespace plat::module {

// The end command the launch hands a module: WM_COMMAND with this code
// and lParam 0 destroys the saver window, which ends the saver.
inline constexpr uint16_t kCommandMessage = WM_COMMAND;
inline constexpr uint16_t kEndCommand = 1025;

struct AllowedPost {
    uint16_t message;
    uint16_t wParam;
    int32_t lParam;
    bool onlyOnceHidden;    // refused while the saver window shows
};

inline constexpr AllowedPost kAllowedPosts[] = {
    {kCommandMessage, kEndCommand, 0, true},
};

// Whether the post may reach the program, the window being shown or not.
constexpr bool MayPost(const PostRequest& p, bool windowShown) {
    for (const AllowedPost& a : kAllowedPosts)
        if (p.message == a.message && p.wParam == a.wParam && p.lParam == a.lParam)
            return !(a.onlyOnceHidden && windowShown);
    return false;
}

constexpr bool IsEndCommand(const PostRequest& p) {
    return p.message == kCommandMessage && p.wParam == kEndCommand && p.lParam == 0;
}

}  // namespace plat::module
