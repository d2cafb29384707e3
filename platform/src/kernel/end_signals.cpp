// end_signals.cpp - the end signals, recorded for the run's loop to see.
#include "end_signals.h"

#include <csignal>

namespace plat::kernel {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalStatusBase = 128;

volatile sig_atomic_t g_endSignal = 0;

void OnEndSignal(int signal) {
    if (g_endSignal == 0) g_endSignal = signal;
}

}  // namespace

void CatchEndSignals() {
    struct sigaction end {};
    end.sa_handler = &OnEndSignal;
    sigemptyset(&end.sa_mask);
    // No SA_RESTART: a wait the signal breaks returns, and the loop looks.
    for (int signal : kEndSignals) sigaction(signal, &end, nullptr);
}

int EndSignal() { return g_endSignal; }

int EndSignalStatus() {
    const int signal = g_endSignal;
    if (signal == 0 || signal == SIGTERM) return 0;
    return kSignalStatusBase + signal;
}

}  // namespace plat::kernel
