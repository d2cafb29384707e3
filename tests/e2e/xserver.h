// xserver.h - a private X server (Xvfb) for end-to-end tests, with the
// tools that look at it and drive it as a person would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/src/internal/surface.h"

namespace e2e {

// What a leak-checking build must not blame on a program that shows a real
// window (the host libraries' own one-time blocks).
inline constexpr const char* kLeakSuppressions = "leak:libdbus-1.so\n";

// The leak checker's options for such a program (in a sanitizer build): the
// caller's LSAN_OPTIONS, with our suppressions added to any file they name;
// the merged file is written into folder.
std::string LeakOptions(const std::string& folder);

class VirtualX {
public:
    // Starts Xvfb on a free display with one 800x600 screen of 24 bits (or
    // the screen given, WIDTHxHEIGHTxDEPTH, at dpi dots per inch when not 0)
    // and points DISPLAY at it; the bare root is black, or white when
    // whiteRoot (so that a picture that covers it can tell).  extra are more
    // of Xvfb's arguments ("-extension MIT-SHM" for a server without it).
    // On failure ok() is false and why() says why.
    explicit VirtualX(bool whiteRoot = false, const std::string& screen = "", int dpi = 0,
                      const std::vector<std::string>& extra = {});
    // The X server given (program and arguments; -displayfd is added), on a
    // free display: a nested Xephyr on the current DISPLAY, say.
    explicit VirtualX(const std::vector<std::string>& server);
    ~VirtualX();
    VirtualX(const VirtualX&) = delete;
    VirtualX& operator=(const VirtualX&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    const std::string& display() const { return display_; }

    // The X root window as pixels (0x00RRGGBB); an empty surface on failure.
    plat::Surface Screenshot() const;

private:
    void Start(std::vector<std::string> argv);

    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

// The id (decimal) of the window of that name on the current DISPLAY, among
// the root's windows and the Composite overlay window's (where xdotool does
// not look); empty when none.
std::string WindowNamed(const std::string& name);

// A whole file's bytes; empty when it can't be read.
std::string ReadFile(const std::string& path);

// Runs a program to its end on the current DISPLAY; its exit status (-2
// when it died of a signal).  Its output (if wanted) goes to *out.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr);

// Whether a program of that name is on PATH.
bool OnPath(const std::string& tool);

// Runs `xdotool ARGS...` on the current DISPLAY; its exit status.  Output
// (if wanted) goes to *out.
int Xdotool(const std::vector<std::string>& args, std::string* out = nullptr);

// Starts a program (found on PATH) with extra environment variables;
// stderr goes to stderrPath when given.
struct Child {
    pid_t pid = -1;
    // Waits at most timeoutMs; the exit status, or -1 on timeout (the child
    // is then still running), -2 when it died of a signal.
    int Wait(int timeoutMs);
    void Kill();
    ~Child();
};
bool Spawn(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& stderrPath = "");

// A file written with text.
void WriteText(const std::string& path, const std::string& text);

// A password as control.ini keeps it (scrambled), and the control.ini of a
// saver protected by it.
std::string Scrambled(const std::string& plain);
std::string ProtectedIni(const std::string& password);

// Waits until pred() holds, checking every few milliseconds; false on timeout.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

// --- Looking at pictures -------------------------------------------------
// The bounding box of the pixels that are not black; empty when none.
plat::Rect NonBlackBox(const plat::Surface& s);
// How many pixels are neither black nor white.
long OtherColoured(const plat::Surface& s);
// The pixel colour that covers most of r.
uint32_t MainColour(const plat::Surface& s, const plat::Rect& r);
// Writes a picture as a PNG file (for the docs and for failing tests).
bool SavePng(const plat::Surface& s, const std::string& path);

}  // namespace e2e
