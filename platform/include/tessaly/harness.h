// harness.h - runs a program as a task of the platform and drives it from
// another task, as a test or a headless script does.
//
// Only one task runs at a time.  The program hands over to the driver where
// the old system switched tasks: in GetMessage and WaitMessage, in a
// PeekMessage that found nothing, and in a modal loop's wait.  Every driver
// call below returns once the program is waiting for input again, so a test
// reads linearly: start, move, look, press, look, read the exit code.
//
// One Session at a time per process.  The platform's own state is reset
// when a Session starts; a program's static data is not, so a test runs one
// Session of a given program per process (ctest runs each test alone, and
// a test program run whole runs each test in a child process of its own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../system16.h"
#include "module_image.h"

namespace plat {

struct Surface;
class Backend;

struct SessionOptions {
    std::string commandLine;         // the program's command line
    int screenWidth = 640;
    int screenHeight = 480;
    std::string windowsDir;          // empty: a new private folder under TMPDIR, removed at the end;
                                     // when it can't be made the Session throws std::runtime_error
    std::string root;                // drive C:; empty: the windows directory
    bool realClock = false;          // false: the virtual clock
    std::string tracePath;           // TESSALY_TRACE
    // The screen the run shows on, for the one-copy rule: empty for the
    // desktop's own; a saver host's window names itself, since a locker
    // starts one saver per monitor, each in a window of its own.
    std::string screenScope;
    bool headless = true;            // false: the SDL backend (only the executable does this)
};

enum class Button { Left, Right, Middle };

// Key modifiers for Key().
enum KeyMods : unsigned { NoMods = 0, ShiftMod = 1, CtrlMod = 2, AltMod = 4 };

class Session {
public:
    Session(const ModuleImage& image, SessionOptions options);
    ~Session();                      // ends a program still running (its task is unwound)
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the program's task; returns when it first waits for input (or has exited).
    void Start();
    // Lets the program run until it waits for input with nothing queued.
    void Settle();

    // Input, as the user would give it.  Each returns once the program has
    // handled it and waits again.
    void Move(int x, int y);
    void Press(Button b);
    void Release(Button b);
    void Click(Button b);
    void DoubleClick(Button b);
    void KeyDown(int vk);
    void KeyUp(int vk);
    void Key(int vk, unsigned mods = NoMods);    // press and release, with modifiers held around it
    void Type(const std::string& ansiText);     // WM_KEYDOWN/WM_CHAR/WM_KEYUP per character
    bool At(int controlId);                      // cursor to the centre of that control of the active window
    void Wait(uint32_t ms);                      // ms of clock time pass while the program runs
    // Lets the program run until it exits, or maxMs of clock time have passed.
    // Returns at once (clock unmoved) when the program waits for input with
    // no timer pending, since nothing could happen then.  True if it exited.
    bool RunUntilExit(uint32_t maxMs = 60000);
    // The host takes the focus away from the program, and gives it back
    // (WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS/WM_SETFOCUS).
    void Deactivate();
    void Activate();

    bool Exited() const;
    int  ExitCode() const;                       // the low 8 bits, as the host sees them

    // Looking at the system while the program waits.
    uint32_t Now() const;                        // the clock, ms
    std::string WindowsJson() const;             // the `windows` script command's JSON
    const Surface& Screen() const;
    bool Shot(const std::string& pngPath) const;
    std::string WindowsDir() const;
    HWND ActiveWindow() const;
    HWND FocusWindow() const;
    // Runs f inside the program's task (so it may call any platform call,
    // SendMessage included) and returns when f has returned and the
    // program waits again.
    void Call(const std::function<void()>& f);
    // The program waits for input (GetMessage, WaitMessage, a modal loop)
    // with no timer pending: nothing happens until the driver acts.
    bool WaitingWithoutTimer() const;
    bool Started() const;
    // The start refused to run the program (a protected saver whose prompt
    // could not be made ready); Exited() is then true, ExitCode() says why.
    bool Refused() const;

    // Before Start(): the display backend to use instead of the headless one.
    void UseBackend(std::unique_ptr<Backend> backend);
    // Runs the program against its backend until it exits: presents the
    // screen's damage, waits for host input (or the next timer) and hands
    // it to the program.  Returns the exit code.
    int RunInteractive();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs a headless script (the TESSALY_SCRIPT format) against a session;
// returns the exit status the executable would give: the program's exit
// code, 124 when the program waits for input after the script has ended,
// 125 when a script line can't be carried out (message in error).
int RunScript(Session& session, const std::string& scriptText, std::string& error);

}  // namespace plat
