// task.cpp - the baton between the program's thread and the driver's.
#include "task.h"

#include "paint.h"

#include <condition_variable>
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

enum class Turn { Driver, Program };

struct State {
    std::mutex mutex;
    std::condition_variable cv;
    Turn turn = Turn::Driver;
    std::thread thread;
    std::thread::id programId;
    bool exists = false;
    bool exited = false;
    bool unwinding = false;
    int exitCode = 0;
    Wait lastWait = Wait::None;
    std::function<void()> pending;    // a driver's Call waiting to run
    uint64_t handovers = 0;
};

State& S() {
    static State s;
    return s;
}

// Program side: waits for the baton; runs what the driver asked for.
void WaitForTurn(std::unique_lock<std::mutex>& lock) {
    State& s = S();
    s.cv.wait(lock, [&] { return s.turn == Turn::Program; });
    ++s.handovers;
    if (s.unwinding) throw Unwind{};
}

void RunPending(std::unique_lock<std::mutex>& lock) {
    State& s = S();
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
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            WaitForTurn(lock);
            RunPending(lock);
        }
        code = entry();
    } catch (const Unwind&) {
        code = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly: the program ended with an error: %s\n", e.what());
        code = 255;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exited = true;
    s.exitCode = code;
    s.lastWait = Wait::Exited;
    s.turn = Turn::Driver;
    ++s.handovers;
    s.cv.notify_all();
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
        s.turn = Turn::Driver;
        s.pending = nullptr;
    }
    s.thread = std::thread(ProgramThread, std::move(entry));
    s.programId = s.thread.get_id();
    Resume();
}

void Resume() {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.exists || s.exited) return;
    s.turn = Turn::Program;
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return s.turn == Turn::Driver; });
    lock.unlock();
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
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.unwinding) throw Unwind{};
    s.lastWait = why;
    s.turn = Turn::Driver;
    ++s.handovers;
    s.cv.notify_all();
    WaitForTurn(lock);
    // What the driver asked to run goes first; it may have queued work, so
    // the caller looks again either way.
    RunPending(lock);
}

void Shutdown() {
    State& s = S();
    if (!s.exists) return;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.exited) {
            s.unwinding = true;
            s.turn = Turn::Program;
            s.cv.notify_all();
            s.cv.wait(lock, [&] { return s.exited; });
        }
    }
    if (s.thread.joinable()) s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exists = false;
    s.unwinding = false;
    s.pending = nullptr;
}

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
