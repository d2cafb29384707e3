// end_signals.h - SIGTERM, SIGINT and SIGHUP as a request to end the run.
// Provided by the kernel part (platform/src/kernel).
//
// A signal that ends the saver ends it as a wake would: the run's loop
// stops at its next turn, the session ends the demo modules and drops the
// one-copy lock, and the process exits with EndSignalStatus().  What the
// display does at that end is the display's own: an X cover goes with the
// process, a session lock stays locked (the compositor holds it).
#pragma once

namespace plat::kernel {

// Catches the three signals for the rest of the process's life.
void CatchEndSignals();
// The end signal that came, 0 while none has.
int EndSignal();
// The exit status of a run that one ended: 0 for SIGTERM, which saver hosts
// and session managers send to end a saver; 128 and the signal's number
// for SIGINT (130) and SIGHUP (129), as a shell reports a program they
// interrupted, so that a script or loop that started it sees it stopped.
int EndSignalStatus();

}  // namespace plat::kernel
