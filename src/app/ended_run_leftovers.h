#pragma once
// A run that is killed outright (SIGKILL, a power cut) cannot clean up: its
// temporary backup file, SQLite's journal of it and its lock file stay in
// the backup folder. The next run removes them. A file is a leftover when no
// run holds the lock of the backup it belongs to, and it is removed while
// holding that lock, so that no run starts on that backup meanwhile. The
// run calling this holds the lock of its own backup and has not yet made
// its temporary file, so every temporary file of that backup is a leftover
// too.

#include <string>

namespace tunox {

// Removes the leftovers of ended runs from the folder of `backupFileName`.
// Prints nothing; a file that cannot be removed stays.
void RemoveLeftoversOfEndedRuns(const std::string& backupFileName);

}  // namespace tunox
