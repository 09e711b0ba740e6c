#pragma once
// Interruption of a run by a signal. SIGINT, SIGTERM, SIGHUP and SIGPIPE do
// not end the process on the spot: they are noted, and the run stops at its
// next check (between chunks of a file copy, between pages of an SQLite
// copy, within SQLite statements through their progress handler, before
// each batch of rows that a server backup writes), so that it leaves through
// its normal failure path: the temporary backup file removed, the failure
// recorded, exit 1.
// SIGXFSZ is ignored, so that a file-size limit shows as a failed write
// with its reason instead of killing the run.
//
// A call that blocks inside a client library (a server that stops
// answering) is not cut short by this; the driver's own timeouts end it, and
// the run stops at the next check after that.

#include <signal.h>

#include <string>

#include "util/exception.h"

namespace tunox {

// Installs the handlers described above. Called once, before the run.
void InstallInterruptionHandlers();

// Keeps the dispositions of the signals above across a client library's
// loading, initialisation and connect: the MySQL/MariaDB client library sets
// SIGPIPE to be ignored when it initialises, which would let a closed output
// pipe go unnoticed. Saved on construction, put back on destruction.
class SignalDispositionsKept {
public:
    SignalDispositionsKept();
    ~SignalDispositionsKept();
    SignalDispositionsKept(const SignalDispositionsKept&) = delete;
    SignalDispositionsKept& operator=(const SignalDispositionsKept&) = delete;

private:
    struct sigaction saved_[5];
};

// The signal that interrupted the run, or 0 while none has come.
int InterruptingSignal();
inline bool Interrupted() { return InterruptingSignal() != 0; }

// "interrupted by signal SIGTERM", for the reports of a stopped run.
std::string InterruptionReason();

// Raised where a run notices that it was interrupted.
class EInterrupted : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EInterrupted"; }
};

// Throws EInterrupted when a signal has come.
void ThrowIfInterrupted();

}  // namespace tunox
