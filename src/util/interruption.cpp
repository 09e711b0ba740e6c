#include "util/interruption.h"

#include <signal.h>

#include <cstring>

namespace tunox {

namespace {

// The one piece of state that a signal handler may touch: written only by
// the handler, read by the run's checks. A signal handler cannot reach any
// object of the run, so it has to be a file-level variable.
volatile sig_atomic_t interruptingSignal = 0;

void NoteInterruption(int signal) {
    if (interruptingSignal == 0) interruptingSignal = signal;
}

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

void InstallInterruptionHandlers() {
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read or write returns EINTR, so that the
    // loop around it sees the interruption at once.
    action.sa_flags = 0;
    for (const int signal : kInterruptingSignals) sigaction(signal, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int InterruptingSignal() { return interruptingSignal; }

std::string InterruptionReason() {
    const int signal = InterruptingSignal();
    const char* name = signal == SIGINT    ? "SIGINT"
                       : signal == SIGTERM ? "SIGTERM"
                       : signal == SIGHUP  ? "SIGHUP"
                       : signal == SIGPIPE ? "SIGPIPE"
                                           : nullptr;
    return std::string("interrupted by signal ") + (name != nullptr ? name : std::to_string(signal));
}

void ThrowIfInterrupted() {
    if (Interrupted()) throw EInterrupted(InterruptionReason());
}

}  // namespace tunox
