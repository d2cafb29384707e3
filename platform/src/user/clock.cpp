// clock.cpp - the virtual and the real clock, and the MMSYSTEM calls.
#include "clock.h"

#include <chrono>
#include <thread>

#include "../../include/system16.h"
#include "../kernel/reset.h"
#include "task.h"

namespace plat::clock {
namespace {

constexpr UINT kMinPeriod = 1;
constexpr UINT kMaxPeriod = 1000;
constexpr uint32_t kRealRepeatsBeforeYield = 2;   // unchanged reads in a row before the clock read sleeps

struct State {
    bool real = false;
    uint32_t now = 0;                       // virtual
    uint32_t allowance = 0;                 // virtual
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint64_t lastReadHandovers = ~uint64_t{0};
    uint32_t lastReal = ~uint32_t{0};
    uint32_t realRepeats = 0;               // reads in a row that found lastReal again
};

State& S() {
    static State s;
    return s;
}

uint32_t RealNow() {
    auto d = std::chrono::steady_clock::now() - S().start;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void ResetClockHook() { Reset(S().real); }
ResetHook g_reset(ResetClockHook);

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
        uint32_t t = RealNow();
        if (t != s.lastReal) {
            s.realRepeats = 0;
        } else if (++s.realRepeats >= kRealRepeatsBeforeYield) {
            auto next = s.start + std::chrono::milliseconds(uint64_t(t) + 1);
            std::this_thread::sleep_until(next);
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

}  // namespace plat::clock

DWORD timeGetTime(void) { return plat::clock::ProgramRead(); }

UINT timeBeginPeriod(UINT period) {
    return (period >= plat::clock::kMinPeriod && period <= plat::clock::kMaxPeriod) ? TIMERR_NOERROR
                                                                                    : TIMERR_NOCANDO;
}

UINT timeEndPeriod(UINT period) { return timeBeginPeriod(period); }
