#pragma once
// A run of the program that stops itself just before it removes a file of a
// given name, or before it locks one (see preload/stop_before_unlink.cpp),
// so that a test can put another run or another file in place at exactly
// that moment of a race, and then let it go on with Signal(SIGCONT).

#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/program_run.h"

namespace tunox::test {

// `options` with the program made to stop before it removes `fileName`.
RunOptions StopBeforeRemoving(const std::string& fileName, RunOptions options = {});
// `options` with the program made to stop before its first flock on a file
// named `fileName`, which it has opened by then.
RunOptions StopBeforeLocking(const std::string& fileName, RunOptions options = {});

// Waits until the process `pid` has stopped; false when it has not within
// `timeout` (it ended, or never came to the removal).
bool WaitUntilStopped(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace tunox::test
