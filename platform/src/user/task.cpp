// task.cpp - the baton between the program's thread and the driver's.
#include "task.h"

#include "paint.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace plat::task {
namespace {

// Thrown inside the program's thread when the driver ends the session while
// the program still runs; caught at the thread's entry, so that every
// destructor on the program's stack runs.
struct Unwind {};

enum class Turn : int { Driver, Program };

struct State {
    // The baton itself.  The side without it sleeps on it (a futex), so a
    // handover wakes the other thread exactly once: no lock is held across
    // it for the woken side to fight over, which would wake it twice, and
    // the side that gave it away sleeps at once rather than spinning.
    std::atomic<int> turn{int(Turn::Driver)};
    std::mutex mutex;                 // the fields below
    std::thread thread;
    std::thread::id programId;
    bool exists = false;
    bool exited = false;
    bool unwinding = false;
    int exitCode = 0;
    Wait lastWait = Wait::None;
    std::function<void()> pending;    // a driver's Call waiting to run
    uint64_t handovers = 0;
    WaitServer serveInPlace = nullptr;
};

State& S() {
    static State s;
    return s;
}

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

int* TurnWord() { return reinterpret_cast<int*>(&S().turn); }

void Give(Turn to) {
    S().turn.store(int(to), std::memory_order_release);
    syscall(SYS_futex, TurnWord(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Await(Turn mine) {
    State& s = S();
    for (int t = s.turn.load(std::memory_order_acquire); t != int(mine); t = s.turn.load(std::memory_order_acquire))
        syscall(SYS_futex, TurnWord(), FUTEX_WAIT_PRIVATE, t, nullptr, nullptr, 0);
}

// Program side: waits for the baton; runs what the driver asked for.
void WaitForTurn() {
    State& s = S();
    Await(Turn::Program);
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.handovers;
    if (s.unwinding) throw Unwind{};
}

void RunPending() {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (s.pending) {
        auto f = std::move(s.pending);
        s.pending = nullptr;
        lock.unlock();
        f();
        lock.lock();
    }
}

void ProgramThread(std::function<int()> entry) {
    State& s = S();
    int code = 0;
    try {
        WaitForTurn();
        RunPending();
        code = entry();
    } catch (const Unwind&) {
        code = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly: the program ended with an error: %s\n", e.what());
        code = 255;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.exited = true;
        s.exitCode = code;
        s.lastWait = Wait::Exited;
        ++s.handovers;
    }
    Give(Turn::Driver);
}

}  // namespace

void Start(std::function<int()> entry) {
    State& s = S();
    Shutdown();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.exists = true;
        s.exited = false;
        s.unwinding = false;
        s.exitCode = 0;
        s.lastWait = Wait::None;
        s.pending = nullptr;
    }
    s.turn.store(int(Turn::Driver));
    s.thread = std::thread(ProgramThread, std::move(entry));
    s.programId = s.thread.get_id();
    Resume();
}

void Resume() {
    if (!Running()) return;
    Give(Turn::Program);
    Await(Turn::Driver);
    // The desktop the program uncovered is painted in the driver's turn.
    FlushDesktopPaint();
}

void RunInProgram(const std::function<void()>& f) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.exists || s.exited) {
            // No program task: the driver runs it itself.
        } else {
            s.pending = f;
        }
    }
    if (!s.exists || s.exited) {
        f();
        return;
    }
    Resume();
}

void HandOver(Wait why) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.unwinding) throw Unwind{};
        s.lastWait = why;
        ++s.handovers;
    }
    if (s.serveInPlace) {
        s.serveInPlace(why);
        return;
    }
    Give(Turn::Driver);
    WaitForTurn();
    // What the driver asked to run goes first; it may have queued work, so
    // the caller looks again either way.
    RunPending();
}

void Shutdown() {
    State& s = S();
    if (!s.exists) return;
    bool unwind = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.exited) s.unwinding = unwind = true;
    }
    if (unwind) {
        Give(Turn::Program);
        Await(Turn::Driver);   // the program's thread gives it back as it exits
    }
    if (s.thread.joinable()) s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exists = false;
    s.unwinding = false;
    s.pending = nullptr;
}

void ServeWaitsInPlace(WaitServer serve) { S().serveInPlace = serve; }

Wait LastWait() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().lastWait;
}

bool Exited() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().exited;
}

int ExitCode() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().exitCode;
}

bool Running() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().exists && !S().exited;
}

bool OnProgramThread() { return S().exists && std::this_thread::get_id() == S().programId; }

uint64_t Handovers() { return S().handovers; }

}  // namespace plat::task
