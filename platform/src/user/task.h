// task.h - the program's task and the driver's, with the baton between them.
//
// The program runs on a thread of its own; the driver (a test, the script
// runner, the display pump) on the calling thread.  Exactly one of them runs
// at a time: the program hands the baton over where the old system switched
// tasks (GetMessage/WaitMessage with nothing ready, a PeekMessage that found
// nothing, the end of the program), and the driver hands it back with
// Resume().
#pragma once

#include <cstdint>
#include <functional>

namespace plat::task {

// Why the program handed the baton to the driver.
enum class Wait {
    None,       // it has not handed over yet
    Idle,       // GetMessage/WaitMessage: nothing to do until input or a timer
    Polling,    // a PeekMessage that found nothing: it will go on by itself
    Exited,     // the entry returned
};

// Driver side.
void Start(std::function<int()> entry);   // runs entry on the program's thread until it first hands over
void Resume();                            // lets the program run until it hands over again
void RunInProgram(const std::function<void()>& f);   // f runs on the program's thread, then the program goes on
void Shutdown();                          // unwinds a program still running, then joins its thread
Wait LastWait();
bool Exited();
int ExitCode();
bool Running();                           // a program thread exists and has not exited
// Where the driver's whole work between the program's turns can be done on
// the program's thread (a module's process, whose driver only asks its
// saver for the next wake), serve is called there at every wait instead of
// a handover: two thread switches fewer a wait.  nullptr hands over again.
using WaitServer = void (*)(Wait why);
void ServeWaitsInPlace(WaitServer serve);

// Program side.
void HandOver(Wait why);                  // gives the baton to the driver and waits for it back
bool OnProgramThread();
uint64_t Handovers();                     // grows at every handover (the busy-read rule of the clock)

}  // namespace plat::task
