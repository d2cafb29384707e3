// task.h - the program's task and the driver's, with the baton between them.
//
// The program runs as a fiber (a stack of its own) on the driver's thread:
// the driver (a test, the script runner, the display pump) starts it and
// resumes it, and exactly one of the two runs at a time.  The program hands
// the baton over where the old system switched tasks (GetMessage/WaitMessage
// with nothing ready, a PeekMessage that found nothing, the end of the
// program), and the driver hands it back with Resume().  One thread starts,
// resumes and shuts down a task.
#pragma once

#include <cstdint>
#include <functional>

namespace plat::user::task {

// Why the program handed the baton to the driver.
enum class Wait {
    None,       // it has not handed over yet
    Idle,       // GetMessage/WaitMessage: nothing to do until input or a timer
    Polling,    // a PeekMessage that found nothing: it will go on by itself
    Exited,     // the entry returned
};

// Driver side.
void Start(std::function<int()> entry);   // runs entry in the program's task until it first hands over
void Resume();                            // lets the program run until it hands over again
void RunInProgram(const std::function<void()>& f);   // f runs in the program's task, then the program goes on
void Shutdown();                          // unwinds a program still running and frees its stack
Wait LastWait();
bool Exited();
int ExitCode();
bool Running();                           // a program's task exists and has not exited
// Where the driver's whole work between the program's turns can be done in
// the program's task (a module's process, whose driver only asks its saver
// for the next wake), serve is called there at every wait instead of a
// handover: two switches fewer a wait.  nullptr hands over again.
using WaitServer = void (*)(Wait why);
void ServeWaitsInPlace(WaitServer serve);

// Program side.
void HandOver(Wait why);                  // gives the baton to the driver and waits for it back
bool OnProgramThread();                   // the program's task is the one running
uint64_t Handovers();                     // grows at every handover (the busy-read rule of the clock)
// f runs as the program's task ends (its entry returned or was unwound),
// still in the task, before the driver goes on: what a thread's own
// clean-up did when the program had a thread.  Once a task, however often
// it is asked for; false where no program's task is running.
bool AtEnd(void (*f)());

}  // namespace plat::user::task
