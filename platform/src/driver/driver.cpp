// driver.cpp - the run loop, with the clock as its policy.
#include "driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "../gdi/screen.h"
#include "../internal/frame.h"
#include "../kernel/code_page.h"
#include "../kernel/end_signals.h"
#include "../module/modules.h"
#include "../user/activation.h"
#include "../user/clock.h"
#include "../user/input.h"
#include "../user/keyboard.h"
#include "../user/paint.h"
#include "../user/queue.h"
#include "../user/screen_cover.h"
#include "../user/task.h"
#include "../user/timers.h"

namespace plat::driver {
namespace {

constexpr int kSettleRounds = 1000;
// The longest a real-clock wait lasts, so that an end signal that came
// during a wait no host call returns from by itself is seen that soon.
constexpr int kEndCheckMs = 250;

// Lets started modules do what is due now; true when one posted to the program.
bool ServiceModules() {
    if (!module::AnyModuleRunning()) return false;
    return module::PumpModules(user::clock::Now());
}

// The program's turn, when it has something to do.  A program waiting for a
// message goes on only when one is there for it (a post, input, a paint, a
// timer due, the quit): resumed without, it would only look and hand back.
// A polling program runs at every turn.  Input and a driver's calls run in
// the program's task through task::RunInProgram, which always resumes it.
void ResumeProgram() {
    if (user::task::LastWait() != user::task::Wait::Idle || user::MessageReady()) {
        user::task::Resume();
        return;
    }
    // What the driver uncovered meanwhile is painted all the same, as a
    // turn of the program would have it.
    user::FlushDesktopPaint();
}

// The earliest time something is due: a timer or a module's wake.
std::optional<uint32_t> NextEvent() {
    auto due = user::NextTimerDue(0, 0, 0);
    auto wake = module::AnyModuleRunning() ? module::NextModuleWake(user::clock::Now()) : std::nullopt;
    if (!due) return wake;
    if (!wake) return due;
    return std::min(*due, *wake);
}

// The display's side of a turn: its cover follows the saver window, its
// damage is presented, its input waited for.
class Display {
public:
    explicit Display(Backend* backend) : b_(backend) {
        if (b_) user::SetHostTypesText(b_->TypesText());
    }
    // A run that a signal ended leaves its display as it is: what the
    // display does at that end is its own (an X cover goes with the
    // process, a session lock stays locked).
    ~Display() {
        if (b_ && !kernel::EndSignal()) b_->Cover(false);
    }
    explicit operator bool() const { return b_ != nullptr; }
    bool Ended() const { return kernel::EndSignal() != 0 || (b_ && b_->Ended()); }

    // The host window follows the saver window as the windows change
    // (user::FollowScreenCover); and here too, once the program has run,
    // for the end of a run whose windows went without a change of layout.
    void FollowCover() {
        if (b_) b_->Cover(!user::task::Exited() && user::ProgramCoversScreen());
    }

    // A polling program is presented at the frame rate, not at every turn;
    // a millisecond early still counts as a frame, so that frames paced by
    // a millisecond clock are each shown, not every other one held back.
    void Present(bool polling) {
        gdi::Screen& screen = gdi::TheScreen();
        auto now = std::chrono::steady_clock::now();
        if (!b_ || !screen.HasDamage()) return;
        if (polling && now - lastPresent_ < std::chrono::milliseconds(kFrameMs - 1)) return;
        b_->Present(screen.surface, screen.TakeDamage());
        lastPresent_ = now;
    }

    // Waits up to timeoutMs (-1: no limit) for host input and delivers it;
    // true when there was some.
    bool WaitAndDeliver(int timeoutMs) {
        // A module at work may post at any moment, which the host's wait
        // can't see; damage left over is presented soon.
        if (module::ModulesBusy() && timeoutMs != 0) timeoutMs = 1;
        if (gdi::TheScreen().HasDamage() && (timeoutMs < 0 || timeoutMs > kFrameMs)) timeoutMs = kFrameMs;
        events_.clear();
        if (!b_->PollInput(events_, timeoutMs)) return false;
        for (const InputEvent& e : events_) {
            Deliver(e);
            FollowCover();
            if (user::task::Exited()) break;
        }
        return true;
    }

private:
    Backend* b_;
    std::chrono::steady_clock::time_point lastPresent_ =
        std::chrono::steady_clock::now() - std::chrono::milliseconds(kFrameMs);
    std::vector<InputEvent> events_;
};

enum class Step { Next, Stop };

// The virtual clock: the program may run its clock from timer to timer up
// to the deadline, but not past a module's wake (the module must see its
// moment); when it waits, the clock jumps to what is due next.
class VirtualClock {
public:
    explicit VirtualClock(uint32_t deadline) : deadline_(deadline) {}

    void BeforeTurn(uint32_t now) {
        uint32_t limit = deadline_;
        if (module::AnyModuleRunning())
            if (auto wake = module::NextModuleWake(now); wake && *wake < limit) limit = *wake;
        user::clock::AllowUntil(std::max(limit, now));
    }

    Step AfterTurn(uint32_t turnStart, bool polling, bool stopWhenIdle) {
        if (polling) {
            // A polling program: time passes with it.
            if (user::clock::Now() == turnStart) user::clock::Advance(1);
            return user::clock::Now() >= deadline_ ? Step::Stop : Step::Next;
        }
        if (stopWhenIdle && IdleWithoutTimer()) {
            idleStop_ = true;    // the clock stays where the program left it
            return Step::Stop;
        }
        auto next = NextEvent();
        if (!next || *next > deadline_) return Step::Stop;
        user::clock::AdvanceTo(*next);
        return Step::Next;
    }

    void Finish() {
        if (!idleStop_) {
            if (!user::task::Exited()) user::clock::AdvanceTo(deadline_);
            ServiceModules();
        }
        user::clock::AllowUntil(user::clock::Now());
    }

private:
    uint32_t deadline_;
    bool idleStop_ = false;
};

// The real clock: the loop waits for the next thing due, on the display's
// input when there is a display, else on the modules or in a sleep.
class RealClock {
public:
    explicit RealClock(std::optional<uint32_t> deadline) : deadline_(deadline) {}

    void BeforeTurn(uint32_t) {}

    Step AfterTurn(bool polling, bool stopWhenIdle, Display& display) {
        uint32_t now = user::clock::Now();
        if (deadline_ && now >= *deadline_) return Step::Stop;
        // What the user did goes before what a module asks: a key or a click
        // waits behind a module's requests for one moment of them at most.
        if (display && display.WaitAndDeliver(0)) return Step::Next;
        if (ServiceModules()) return Step::Next;    // a module posted: the program has work
        // A polling program goes on at once; the host's input was looked at
        // just now, and looking again would only cost the host a round.
        if (polling) return Step::Next;
        if (stopWhenIdle && IdleWithoutTimer()) return Step::Stop;
        auto next = NextEvent();
        if (deadline_) next = next ? std::min(*next, *deadline_) : *deadline_;
        int timeout = !next ? -1 : *next > now ? int(*next - now) : 0;
        if (timeout < 0 || timeout > kEndCheckMs) timeout = kEndCheckMs;
        if (display) {
            display.WaitAndDeliver(timeout);
        } else if (timeout > 0) {
            if (module::AnyModuleRunning()) module::WaitForModules(timeout);
            else std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        }
        return Step::Next;
    }

    void Finish() {}

private:
    std::optional<uint32_t> deadline_;
};

// One turn of the loop; false when the run stops.
template <class Clock>
bool Turn(Clock& clockPolicy, const RunLimits& limits, Display& display) {
    uint32_t turnStart = user::clock::Now();
    ServiceModules();
    clockPolicy.BeforeTurn(turnStart);
    ResumeProgram();
    display.FollowCover();
    if (user::task::Exited() || display.Ended()) return false;
    bool polling = user::task::LastWait() == user::task::Wait::Polling;
    display.Present(polling);
    Step step;
    if constexpr (std::is_same_v<Clock, VirtualClock>)
        step = clockPolicy.AfterTurn(turnStart, polling, limits.stopWhenIdle);
    else
        step = clockPolicy.AfterTurn(polling, limits.stopWhenIdle, display);
    return step != Step::Stop;
}

// A turn that ran out of memory (presenting, serving a module, reading the
// host's input) is tried again a moment later, the whole screen to be
// presented anew: the run goes on, and a protected saver keeps covering.
void AfterOutOfMemory() {
    static bool said = false;
    if (!said) std::fprintf(stderr, "tessaly: out of memory; trying again\n");
    said = true;
    gdi::Screen& screen = gdi::TheScreen();
    screen.AddDamage(screen.surface.bounds());
    std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
}

// The one loop; Clock is the policy.
template <class Clock>
void Loop(Clock& clockPolicy, const RunLimits& limits, Display& display) {
    for (bool more = true; more;) {
        bool outOfMemory = false;
        try {
            more = Turn(clockPolicy, limits, display);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (outOfMemory) AfterOutOfMemory();
    }
    clockPolicy.Finish();
}

// A character the host typed becomes the system's ANSI character; one that
// code page 1252 lacks is refused with the beep, so that a password never
// silently holds fewer characters than were typed.  Control characters come
// from their keys (TranslateMessage), and so does Alt+key's system character.
void TypeChar(char32_t codepoint) {
    if (codepoint < 0x20 || codepoint == 0x7F) return;
    if (user::KeyIsDown(VK_MENU) && !user::KeyIsDown(VK_CONTROL)) return;
    const int ansi = kernel::AnsiOfUnicode(uint32_t(codepoint));
    if (ansi < 0) {
        MessageBeep(0);
        return;
    }
    user::InjectChar(BYTE(ansi));
}

void ApplyInput(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::MouseMove: user::InjectMouseMove(e.x, e.y); break;
    case InputEvent::Kind::ButtonDown: user::InjectButton(e.button, true); break;
    case InputEvent::Kind::ButtonUp: user::InjectButton(e.button, false); break;
    case InputEvent::Kind::KeyDown: user::InjectKey(e.vk, true, e.repeat); break;
    case InputEvent::Kind::KeyUp: user::InjectKey(e.vk, false); break;
    case InputEvent::Kind::Char: TypeChar(e.codepoint); break;
    case InputEvent::Kind::FocusLost: user::HostDeactivate(); break;
    case InputEvent::Kind::FocusGained: user::HostActivate(); break;
    case InputEvent::Kind::Close: {
        HWND a = user::ActiveWindowNow();
        if (a) PostMessage(a, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    }
}

}  // namespace

bool IdleWithoutTimer() {
    if (user::task::LastWait() != user::task::Wait::Idle || user::NextTimerDue(0, 0, 0).has_value()) return false;
    return !module::ModulesBusy() && !module::NextModuleWake(user::clock::Now()).has_value();
}

void Run(const RunLimits& limits) {
    Display display(limits.display);
    if (user::clock::IsReal()) {
        RealClock real(limits.deadline);
        Loop(real, limits, display);
    } else {
        VirtualClock virtualClock(limits.deadline.value_or(std::numeric_limits<uint32_t>::max()));
        Loop(virtualClock, limits, display);
    }
}

void Settle() {
    for (int rounds = 0; rounds < kSettleRounds; ++rounds) {
        ServiceModules();
        ResumeProgram();
        if (user::task::Exited()) return;
        if (!ServiceModules()) return;
    }
}

void RunInProgram(const std::function<void()>& f) {
    user::clock::AllowUntil(user::clock::Now());
    ServiceModules();
    user::task::RunInProgram(f);
    if (ServiceModules()) Settle();
}

void Deliver(const InputEvent& input) {
    RunInProgram([input] { ApplyInput(input); });
}

}  // namespace plat::driver
