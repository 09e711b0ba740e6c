#include "util/interruption.h"

#include <signal.h>

#include <atomic>
#include <cstring>
#include <iterator>

namespace tunox {

namespace {

// The one piece of state that a signal handler may touch: written only by
// the handler, read by the run's checks. A signal handler cannot reach any
// object of the run, so it has to be a file-level variable. It is read on
// the copy's reading thread as well as on the main thread, which
// volatile sig_atomic_t does not make safe; a lock-free atomic is safe for
// both threads and, being lock-free, for the handler too.
std::atomic<int> interruptingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

void NoteInterruption(int signal) {
    int none = 0;
    interruptingSignal.compare_exchange_strong(none, signal);
}

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Every signal whose disposition the program sets.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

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

SignalDispositionsKept::SignalDispositionsKept() {
    static_assert(std::size(kHandledSignals) == sizeof saved_ / sizeof saved_[0]);
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], nullptr, &saved_[i]);
}

SignalDispositionsKept::~SignalDispositionsKept() {
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) sigaction(kHandledSignals[i], &saved_[i], nullptr);
}

int InterruptingSignal() { return interruptingSignal.load(); }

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
