// timers.cpp - SetTimer, KillTimer and the WM_TIMER messages they make.
//
// A timer has at most one WM_TIMER pending: it is due once its time has
// come, and is re-armed (elapse from now) when that message is retrieved.
#include "timers.h"

#include <algorithm>
#include <vector>

#include "../kernel/faults.h"
#include "../kernel/reset.h"
#include "clock.h"
#include "window.h"

namespace plat::user {
namespace {

// Keeps the task's timers in one list and turns those that are due into WM_TIMER messages on
// request. Nothing fires by itself: the caller asks when the next timer falls due and later takes
// the message, which re-arms the timer. Window timers are identified by window and id together,
// while windowless ones receive an id from a counter. Due times are compared with the clock's
// millisecond count taken at each call.
constexpr size_t kMaxTimers = 32;          // the old system's limit
constexpr UINT kFirstFreeId = 1;

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 1;
    FARPROC proc = 0;
    uint32_t due = 0;
    // Creation number that breaks ties, so of two timers due at the same time the older one is
    // taken first.
    uint64_t order = 0;
};

struct State {
    std::vector<Timer> timers;
    UINT nextId = kFirstFreeId;
    uint64_t order = 0;
};

State& S() {
    static State s;
    return s;
}

void ResetTimers() { S() = State{}; }
kernel::ResetHook g_reset(ResetTimers);

bool InRange(UINT msg, UINT first, UINT last) {
    // A range of 0 to 0 means no message filter.
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

bool Matches(const Timer& t, HWND filter) { return filter == 0 || t.hwnd == filter; }

// Looks at windowless timers only; a window's timer may carry the same number without a clash.
bool IdInUse(UINT id) {
    for (auto& t : S().timers)
        if (t.hwnd == 0 && t.id == id) return true;
    return false;
}

}  // namespace

std::optional<uint32_t> NextTimerDue(HWND filter, UINT first, UINT last) {
    if (!InRange(WM_TIMER, first, last)) return std::nullopt;
    std::optional<uint32_t> best;
    for (auto& t : S().timers)
        if (Matches(t, filter) && (!best || t.due < *best)) best = t.due;
    return best;
}

bool TakeDueTimer(HWND filter, UINT first, UINT last, bool remove, MSG* out) {
    if (!InRange(WM_TIMER, first, last)) return false;
    uint32_t now = clock::Now();
    Timer* best = nullptr;
    for (auto& t : S().timers) {
        // A timer whose time equals the present count is already due.
        if (!Matches(t, filter) || t.due > now) continue;
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (!best) return false;
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = WPARAM(best->id);
    out->lParam = LPARAM(best->proc);
    // Counting from now drops missed periods: a 100 ms timer due at 1000 but taken at 1350 is next
    // due at 1450, with one message in all. Without remove it stays due and is reported again.
    if (remove) best->due = now + best->elapse;
    return true;
}

void KillTimersOf(HWND hwnd) {
    auto& v = S().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

bool TimerHasProc(HWND hwnd, UINT id, FARPROC proc) {
    for (auto& t : S().timers)
        if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
    return false;
}

}  // namespace plat::user

using namespace plat::user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC timerProc) {
    if (plat::kernel::ShouldFail(plat::kernel::Fault::SetTimer)) return 0;
    State& s = S();
    if (hwnd != 0 && !Find(hwnd)) return 0;
    // With a zero period a re-armed timer would be due again at once, within the same tick.
    if (elapse == 0) elapse = 1;
    uint32_t due = plat::user::clock::Now() + elapse;
    if (hwnd != 0) {
        for (auto& t : s.timers) {
            // Re-arming comes before the limit check, so it still works with 32 timers in the
            // list. The timer keeps its place in the order.
            if (t.hwnd == hwnd && t.id == id) {   // the same window and id: re-armed
                t.elapse = elapse;
                t.proc = timerProc;
                t.due = due;
                // Zero is the failure result, so a timer stored under id 0 reports 1.
                return id ? id : 1;
            }
        }
    }
    if (s.timers.size() >= kMaxTimers) return 0;
    Timer t;
    t.hwnd = hwnd;
    t.elapse = elapse;
    t.proc = timerProc;
    t.due = due;
    t.order = ++s.order;
    if (hwnd == 0) {
        // A timer without a window gets an id of its own.
        while (s.nextId == 0 || IdInUse(s.nextId)) ++s.nextId;
        t.id = s.nextId++;
    } else {
        t.id = id;
    }
    s.timers.push_back(t);
    if (hwnd == 0) return t.id;
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& v = S().timers;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            v.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
