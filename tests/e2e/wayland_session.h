// wayland_session.h - a headless sway of the test's own, with two outputs, a
// magenta background and a magenta terminal open, looked at with grim,
// typed at with wtype and driven with swaymsg as a user's key bindings
// would drive it.  Two compositors: this machine's sway, and the newer sway
// of a Debian trixie root (scripts/wayland-chroot), started in a chroot in
// a mount namespace of its own, so that its bind mounts end with it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/src/internal/surface.h"
#include "xserver.h"

namespace e2e {

inline constexpr uint32_t kMagenta = 0xFF00FF;   // the desktop and the terminal: what must never show

enum class Sway { Host, Trixie };

struct Output {
    std::string name;
    plat::Rect box;   // in the compositor's layout
};

class WaylandSession {
public:
    // Starts the compositor (its config is the usual one plus extraConfig)
    // with two outputs, 640x480 at 0,0 and 800x600 at 640,0, a magenta
    // background and a magenta terminal on the first.  Everything it makes
    // is in a temporary folder of its own.  ok() false and why() say why it
    // can't be had (then the test skips).
    WaylandSession(Sway which, const std::string& extraConfig = "");
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    const std::string& version() const { return version_; }
    const std::filesystem::path& dir() const { return dir_; }
    // WAYLAND_DISPLAY for a client outside the compositor's root: the full path.
    const std::string& socket() const { return socket_; }
    // The user every client of the session runs as (the compositor refuses root).
    uid_t user() const { return user_; }
    // The command that runs a program as that user (empty when we are it).
    std::vector<std::string> AsUser() const;
    // A folder of the session's own for one program run under it: its
    // Windows directory, drive C:, runtime folder (the user's alone) and
    // home, all the session's user's.
    std::filesystem::path ProgramFolders(const std::string& name) const;
    // A folder and all that is in it become the session's user's (when we
    // are root): what the program run as that user reads and writes.
    void GiveToUser(const std::filesystem::path& folder) const;

    // The compositor's process (to stop it for a while: a busy compositor).
    pid_t compositorPid() const { return sway_.pid; }
    // swaymsg COMMAND; its exit status (0 when every command succeeded).
    int Msg(const std::string& command, std::string* out = nullptr) const;
    std::vector<Output> Outputs() const;
    // Adds an output (create_output); its name, empty on failure.
    std::string AddOutput();
    // One output's picture (grim -o); empty on failure.
    plat::Surface Shot(const std::string& output) const;
    // wtype ARGS at the focused surface; its exit status.  The pause lets the
    // client bind the keyboard that wtype's virtual one brings to the seat.
    int Type(const std::vector<std::string>& args) const;
    // The app ids of the compositor's windows, one a line.
    std::string AppIds() const;

    // Every output's picture, by name.
    std::vector<std::pair<std::string, plat::Surface>> Shots() const;
    // No magenta on any output (and every output could be shot).
    bool Covered() const;
    // Covered now, and at every look for another ms milliseconds.
    bool StaysCovered(int ms) const;
    // The saver's own picture on every output: black for the most part (its
    // line, its prompt or the sample module's tiles aside), not the
    // compositor's colour for a session whose locker is gone (sway: red).
    bool SaverShown() const;
    // Magenta all over every output: the desktop as it is with nothing on top.
    bool Bare() const;
    // Saves every output's picture as NAME-OUTPUT.png in the folder, and says
    // what each shows (magenta pixels of all) for a failure's message; the
    // session's folder is then kept.
    std::string Describe(const std::string& name);

    // The command that opens a magenta terminal (for swaymsg exec).
    const std::string& terminalCommand() const { return footCommand_; }
    // Opens a magenta terminal and waits until it is mapped.
    bool OpenTerminal();

private:
    bool StartCompositor(const std::string& extraConfig);

    Sway which_;
    bool ok_ = false;
    std::string why_, version_, socket_, ipc_;
    std::filesystem::path dir_, runtime_, root_;
    uid_t user_ = 0;
    std::string footCommand_;
    bool keep_ = false;
    Child sway_;
};

// Magenta pixels of a picture.
long MagentaPixels(const plat::Surface& s);

// A binary PPM (P6, 8 bits) as pixels; an empty surface when it is not one.
plat::Surface ParsePpm(const std::string& data);

}  // namespace e2e
