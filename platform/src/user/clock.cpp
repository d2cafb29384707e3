// clock.cpp - the virtual and the real clock, and the MMSYSTEM calls.
#include "clock.h"

#include <chrono>
#include <thread>

#include "../../include/system16.h"
#include "../kernel/reset.h"
#include "task.h"

namespace plat::user::clock {
namespace {

constexpr UINT kMinPeriod = 1;
constexpr UINT kMaxPeriod = 1000;
constexpr uint32_t kRealRepeatsBeforeYield = 2;   // unchanged reads in a row before the clock read sleeps
// A wait predicted to end further off than this is not slept through in
// one go (a program whose pace changed).
constexpr uint32_t kMaxPredictedSleepMs = 100;
// The waits looked at for a program's pace.
constexpr int kPaceWaits = 3;

struct State {
    bool real = false;
    uint32_t now = 0;                       // virtual
    uint32_t allowance = 0;                 // virtual
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint64_t lastReadHandovers = ~uint64_t{0};
    uint32_t lastReal = ~uint32_t{0};
    uint32_t realRepeats = 0;               // reads in a row that found lastReal again
    // Busy waits of the real clock: a run of reads between two handovers
    // of the task is one wait; the last value of the last one, and how far
    // apart the ends of the last few were.
    uint64_t spinHandovers = ~uint64_t{0};
    uint32_t spinEnd = 0;
    uint32_t spinPeriods[kPaceWaits] = {};  // oldest first
};

State& S() {
    static State s;
    return s;
}

uint32_t RealNow() {
    auto d = std::chrono::steady_clock::now() - S().start;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// At the first read after a handover, the reads before it were one wait,
// which ended at the last value read.
void NoteSpin(State& s) {
    const uint64_t h = task::Handovers();
    if (h == s.spinHandovers) return;
    s.spinHandovers = h;
    if (s.lastReal == ~uint32_t{0}) return;
    for (int i = 0; i + 1 < kPaceWaits; ++i) s.spinPeriods[i] = s.spinPeriods[i + 1];
    s.spinPeriods[kPaceWaits - 1] = s.lastReal - s.spinEnd;
    s.spinEnd = s.lastReal;
}

// The program's pace: the shortest of the last waits, when it came twice
// among them; 0 when there is none.  A wait that ended late (the host woke
// the program a millisecond after its time) is longer than the pace and
// does not break it, so the next wait is slept through too; a shorter one
// does, until it comes again.
uint32_t Pace(const State& s) {
    uint32_t shortest = ~uint32_t{0};
    int times = 0;
    for (uint32_t p : s.spinPeriods) {
        if (p < shortest) {
            shortest = p;
            times = 0;
        }
        if (p == shortest) ++times;
    }
    return times >= 2 ? shortest : 0;
}

void ResetClockHook() { Reset(S().real); }
kernel::ResetHook g_reset(ResetClockHook);

}  // namespace

void Reset(bool real) {
    State& s = S();
    s.real = real;
    s.now = 0;
    s.allowance = 0;
    s.start = std::chrono::steady_clock::now();
    s.lastReadHandovers = ~uint64_t{0};
    s.lastReal = ~uint32_t{0};
    s.realRepeats = 0;
    s.spinHandovers = ~uint64_t{0};
    s.spinEnd = 0;
    for (uint32_t& p : s.spinPeriods) p = 0;
}

// steady_clock is the host's CLOCK_MONOTONIC.
uint64_t RealOrigin() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(S().start.time_since_epoch()).count());
}

void SetRealOrigin(uint64_t ns) {
    S().start = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(int64_t(ns)));
}

bool IsReal() { return S().real; }

uint32_t Now() { return S().real ? RealNow() : S().now; }

uint32_t ProgramRead() {
    State& s = S();
    if (s.real) {
        // A program that keeps reading without the clock having moved is
        // spinning: give the host processor away until the next millisecond.
        // One repeat is let through at once: a wait loop reads the clock
        // again right after the reading that ended it (to keep it), and
        // sleeping there would make each of its waits a millisecond late.
        // A wait that keeps the pace of the waits before it (a frame wait:
        // the program reads until the clock is a frame past its last frame)
        // ends where they did, a period on: it sleeps there in one go.
        NoteSpin(s);
        uint32_t t = RealNow();
        if (t != s.lastReal) {
            s.realRepeats = 0;
        } else if (++s.realRepeats >= kRealRepeatsBeforeYield) {
            uint32_t until = t + 1;
            const uint32_t pace = Pace(s);
            const uint32_t due = s.spinEnd + pace;
            if (pace > 0 && int32_t(due - until) > 0 && due - until < kMaxPredictedSleepMs) until = due;
            std::this_thread::sleep_until(s.start + std::chrono::milliseconds(uint64_t(until)));
            t = RealNow();
            s.realRepeats = 0;
        }
        s.lastReal = t;
        return t;
    }
    uint64_t h = task::Handovers();
    if (h == s.lastReadHandovers) ++s.now;   // read again with no handover between: a busy loop
    s.lastReadHandovers = h;
    if (s.allowance < s.now) s.allowance = s.now;
    return s.now;
}

void AllowUntil(uint32_t ms) { S().allowance = ms; }
uint32_t Allowance() { return S().allowance; }

void AdvanceTo(uint32_t ms) {
    if (S().real) return;
    if (ms > S().now) S().now = ms;
    if (S().allowance < S().now) S().allowance = S().now;
}

void NoteWait() { S().lastReadHandovers = ~uint64_t{0}; }

void Advance(uint32_t ms) { AdvanceTo(S().now + ms); }

}  // namespace plat::user::clock

DWORD timeGetTime(void) { return plat::user::clock::ProgramRead(); }

UINT timeBeginPeriod(UINT period) {
    using namespace plat::user::clock;
    return (period >= kMinPeriod && period <= kMaxPeriod) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

UINT timeEndPeriod(UINT period) { return timeBeginPeriod(period); }
