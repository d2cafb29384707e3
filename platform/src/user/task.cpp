// task.cpp - the baton between the program's fiber and the driver.
#include "task.h"

#include "fiber.h"
#include "paint.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace plat::user::task {
namespace {

// Thrown inside the program's task when the driver ends the session while
// the program still runs; caught at the task's entry, so that every
// destructor on the program's stack runs.  No handover happens inside a
// catch block (HandOver throws at once while unwinding), so the thread's
// record of exceptions being handled is never shared between the two
// stacks.
struct Unwind {};

struct State {
    std::unique_ptr<Fiber> fiber;     // the program's task, from Start to Shutdown
    std::function<int()> entry;
    pthread_t driver{};               // the thread that started the task
    bool exists = false;
    bool exited = false;
    bool unwinding = false;
    bool inProgram = false;           // the program's fiber is the one running
    int exitCode = 0;
    Wait lastWait = Wait::None;
    std::function<void()> pending;    // a driver's call waiting to run
    uint64_t handovers = 0;
    WaitServer serveInPlace = nullptr;
    std::vector<void (*)()> atEnd;
};

State& S() {
    static State s;
    return s;
}

// Driver side: the program runs until it hands over or ends.  Only the
// thread that started it may do this (what the program's code keeps of its
// thread-local variables across a handover is that thread's), and never
// the program itself.
void RunProgram() {
    State& s = S();
    if (s.inProgram || !pthread_equal(s.driver, pthread_self())) {
        std::fprintf(stderr, "tessaly: the program's task is run only by the thread that started it\n");
        std::abort();
    }
    s.inProgram = true;
    s.fiber->Enter();
    s.inProgram = false;
}

// Program side: the baton is back; the session may be ending.
void TakeTurn() {
    State& s = S();
    ++s.handovers;
    if (s.unwinding) throw Unwind{};
}

void RunPending() {
    State& s = S();
    while (s.pending) {
        auto f = std::move(s.pending);
        s.pending = nullptr;
        f();
    }
}

int RunEntry() {
    State& s = S();
    try {
        TakeTurn();
        RunPending();
        return s.entry();
    } catch (const Unwind&) {
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly: the program ended with an error: %s\n", e.what());
        return 255;
    }
}

void RunAtEnd() {
    std::vector<void (*)()> atEnd;
    atEnd.swap(S().atEnd);
    for (auto f : atEnd) f();
}

// The fiber's entry.  It never returns, so that nothing may be left on its
// frame to destroy: by the time the entry's result is known, everything on
// the program's stack has been.
void ProgramMain() {
    State& s = S();
    const int code = RunEntry();
    RunAtEnd();
    s.exited = true;
    s.exitCode = code;
    s.lastWait = Wait::Exited;
    ++s.handovers;
    s.fiber->Finish();
}

}  // namespace

void Start(std::function<int()> entry) {
    State& s = S();
    Shutdown();
    s.exists = true;
    s.exited = false;
    s.unwinding = false;
    s.exitCode = 0;
    s.lastWait = Wait::None;
    s.pending = nullptr;
    s.atEnd.clear();
    s.entry = std::move(entry);
    s.driver = pthread_self();
    s.fiber = std::make_unique<Fiber>(&ProgramMain);
    if (!s.fiber->ok()) {
        std::fprintf(stderr, "tessaly: no memory for the program's stack\n");
        s.fiber.reset();
        s.exited = true;
        s.exitCode = 255;
        s.lastWait = Wait::Exited;
        return;
    }
    Resume();
}

void Resume() {
    // Inside the program's own task there is nothing to resume.
    if (!Running() || S().inProgram) return;
    RunProgram();
    // The desktop the program uncovered is painted in the driver's turn.
    FlushDesktopPaint();
}

void RunInProgram(const std::function<void()>& f) {
    State& s = S();
    if (!Running() || s.inProgram) {
        // No program's task, or f is asked for from inside it: it runs here.
        f();
        return;
    }
    s.pending = f;
    Resume();
}

void HandOver(Wait why) {
    State& s = S();
    if (!s.inProgram) return;    // only the program's task has a driver to hand over to
    if (s.unwinding) throw Unwind{};
    s.lastWait = why;
    ++s.handovers;
    if (s.serveInPlace) {
        s.serveInPlace(why);
        return;
    }
    s.fiber->Leave();
    TakeTurn();
    // What the driver asked to run goes first; it may have queued work, so
    // the caller looks again either way.
    RunPending();
}

void Shutdown() {
    State& s = S();
    if (!s.exists) return;
    if (!s.exited) {
        s.unwinding = true;
        RunProgram();    // the program's stack unwinds and its task ends
    }
    s.fiber.reset();
    s.entry = nullptr;
    s.exists = false;
    s.unwinding = false;
    s.pending = nullptr;
}

void ServeWaitsInPlace(WaitServer serve) { S().serveInPlace = serve; }

Wait LastWait() { return S().lastWait; }

bool Exited() { return S().exited; }

int ExitCode() { return S().exitCode; }

bool Running() { return S().exists && !S().exited; }

bool OnProgramThread() { return S().inProgram; }

uint64_t Handovers() { return S().handovers; }

bool AtEnd(void (*f)()) {
    State& s = S();
    if (!s.inProgram) return false;
    if (std::find(s.atEnd.begin(), s.atEnd.end(), f) == s.atEnd.end()) s.atEnd.push_back(f);
    return true;
}

}  // namespace plat::user::task
