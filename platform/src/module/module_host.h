// module_host.h - the saver's side of one started module: its process, its
// channel, and the requests it makes of the saver window it was given.
//
// The driver (the harness's waiting points) services hosts while the
// program waits, much as it would run another task: a host that was woken
// gets a bounded moment of real time to reach its next wait before the
// clock moves on, and a host's pending wait counts as a timer for the
// virtual clock's jumps.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "channel.h"
#include "protocol.h"
#include "send_budget.h"
#include "shared_surface.h"

namespace plat::module {

// Real milliseconds a woken module gets to reach its next wait.
inline constexpr int kRunBudgetMs = 100;
// Real milliseconds a module gets to answer a ping before it counts as hung.
inline constexpr int kPingTimeoutMs = 500;
// Saver clock milliseconds a module has, once the saver window is hidden,
// to post the end command; then it is ended and the end posted for it.
inline constexpr uint32_t kEndCommandGraceMs = 2000;

// What a host asks of the saver's platform.
class SaverServices {
public:
    virtual ~SaverServices() = default;
    virtual WindowState Query(uint16_t hwnd) = 0;
    // The rectangles `boxes` of a picture of the window's client area
    // (pixels: its top-left corner, rows `stride` pixels apart), already cut
    // to the client area; the saver clips them to what shows.
    virtual void Blit(uint16_t hwnd, std::span<const Box> boxes, const uint32_t* pixels, size_t stride) = 0;
    // Areas of the client area the module filled with one colour, already
    // cut to it, in the order drawn; the saver clips them to what shows.
    virtual void Fill(uint16_t hwnd, std::span<const FillBox> fills) = 0;
    virtual bool Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam) = 0;
};

// The services of the platform this process runs (USER, the screen).
SaverServices& PlatformServices();

class ModuleHost {
public:
    enum class State {
        Running,    // woken (or just started): its next request may come at once
        Waiting,    // waits for the clock to reach wakeAt (or for ever)
        Ended,      // exited, crashed, cut off or ended; its process is reaped
    };

    // Takes over the channel and the process: the first of a PID namespace
    // of its own (ownNamespace), or else a child subreaper leading its own
    // process group, so that all it starts stays in its tree.
    ModuleHost(pid_t pid, Channel channel, uint16_t window, SaverServices& services, bool ownNamespace = false);
    ~ModuleHost();    // ends the process
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    State state() const { return state_; }
    pid_t pid() const { return pid_; }
    int channelFd() const { return channel_.fd(); }
    // The saver clock time it must be serviced at: its wait for a time,
    // or the end of its grace to post the end command.
    std::optional<uint32_t> WakeTime() const;

    // Sends the Hello; false (and Ended) when the module is already gone.
    bool Greet(const Hello& hello);
    // Handles what the module has sent; wakes it when its time has come and
    // then gives it up to kRunBudgetMs of real time to reach its next wait.
    // Ends it when it sends more than its frames allow, or when the saver
    // window has been hidden for kEndCommandGraceMs without its end
    // command (which is then posted for it).  Returns true when a message
    // was posted to the saver.
    bool Service(uint32_t now);
    // Whether it lives and talks: pings it and waits up to kPingTimeoutMs
    // for the answer, handling its other requests meanwhile.  A module that
    // does not answer is ended.
    bool Alive(uint32_t now);
    // Kills the module and every process it started; reaped.
    void End();

private:
    // Malformed and over budget both cut the module off.
    enum class Handled { Ok, Malformed, OverBudget };
    Handled Handle(const std::vector<uint8_t>& message, uint32_t now);
    Handled TakeSurface(const std::vector<uint8_t>& message);
    Handled ShowDamage(const std::vector<uint8_t>& message, uint32_t now);
    Handled ShowFills(const std::vector<uint8_t>& message, uint32_t now);
    // The client area's size now, when the window exists: what of a box lies
    // inside it is shown, the rest dropped, until a new surface comes.
    bool ClientSize(uint16_t hwnd, int* width, int* height);
    // One message or a timeout; a closed channel or a malformed message ends it.
    bool ReceiveAndHandle(uint32_t now, int timeoutMs);
    void Wake(uint32_t now);
    // Whether the saver window shows; notes when it was first seen hidden.
    bool WindowShown(uint32_t now);
    // Ends a module that let the hidden window's grace pass, and posts the
    // end command for it.
    void EndIfGraceOver(uint32_t now);
    void CutOff();     // malformed: close and kill at once
    void Reap();

    pid_t pid_;
    bool ownNamespace_;
    Channel channel_;
    uint16_t window_;
    SaverServices& services_;
    State state_ = State::Running;
    bool foreverWait_ = false;
    uint32_t wakeAt_ = 0;
    int64_t runDeadline_ = 0;     // MonotonicMs() until which a Running module is waited for
                                  // (longer after the start: it is still loading)
    bool posted_ = false;
    bool endPosted_ = false;                  // the end command has reached the saver
    std::optional<uint32_t> hiddenSince_;     // saver clock time the window was seen hidden
    uint64_t windowPixels_ = 0;               // of the client area, as last seen
    SendBudget budget_;
    uint32_t pingToken_ = 0;
    bool ponged_ = false;
    bool pingOutstanding_ = false;
    bool drawing_ = false;                    // the last message was a drawing one
    std::vector<uint8_t> buffer_;
    std::unique_ptr<SharedSurface> surface_;    // what the module draws into, once offered
    std::vector<Box> boxes_;
    std::vector<FillBox> fills_;
};

}  // namespace plat::module
