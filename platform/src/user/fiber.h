// fiber.h - a stack of its own on the calling thread, switched in user space.
//
// The program's task runs on one: the old system ran its tasks one at a
// time, each giving way where it waited, and a second thread for that would
// cost two kernel context switches at every turn for nothing.  A switch here
// is glibc's swapcontext (registers and the signal mask), with no scheduler
// in between.
//
// A fiber is entered and left on one thread only: code may keep the address
// of a thread-local variable across a switch, so the fiber would otherwise
// find another thread's there.
#pragma once

#include <ucontext.h>

#include <cstddef>

namespace plat::user::task {

class Fiber {
public:
    // Reserves the stack (committed as it is used, with an inaccessible
    // page below it so that running off its end faults at once); entry runs
    // on it at the first Enter and must end in Finish, never return.
    explicit Fiber(void (*entry)());
    ~Fiber();   // frees the stack: the fiber has finished, or never started
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    bool ok() const { return stack_ != nullptr; }   // false: no memory for the stack

    // From the thread's own stack: runs the fiber until it leaves.
    void Enter();
    // From the fiber: back to where Enter was called; returns at the next Enter.
    void Leave();
    // From the fiber, for the last time: nothing of its stack is used again.
    [[noreturn]] void Finish();

private:
    static void Begin();

    void (*entry_)();
    void* mapping_ = nullptr;    // the guard page and the stack above it
    size_t mappingSize_ = 0;
    void* stack_ = nullptr;      // the lowest usable address
    size_t stackSize_ = 0;
    bool begun_ = false;
    ucontext_t self_{};          // the fiber, while it is left
    ucontext_t caller_{};        // whoever entered it, while it runs
    // The caller's stack, as the address sanitizer must be told at every
    // switch back (unused without it).
    const void* callerStack_ = nullptr;
    size_t callerStackSize_ = 0;
};

}  // namespace plat::user::task
