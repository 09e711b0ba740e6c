#pragma once
// One run at a time per backup file. A run that writes a backup holds an
// exclusive advisory lock (flock) on a hidden lock file beside it,
// ".<name>.lock", from before it removes an older file of that name until
// the backup is complete or given up. A second run for the same file finds
// the lock taken and stops without touching the file; the rotation of any
// run leaves alone a file whose lock is held.

#include <string>

#include "util/file_descriptor.h"

namespace tunox {

// "<folder>/.<name>.lock" for the backup file "<folder>/<name>".
std::string BackupLockFileName(const std::string& backupFileName);

class BackupFileLock {
public:
    // Takes the lock for `backupFileName`, retrying for up to a second so
    // that a rotation's brief look at the lock is not taken for a run. Never
    // throws. When the lock file cannot be made at all (a folder that may not
    // be written, or that does not exist), the run goes on unlocked: it will
    // not be able to write its backup there either, and says so then.
    explicit BackupFileLock(const std::string& backupFileName);
    // Removes the lock file and releases the lock.
    ~BackupFileLock();
    BackupFileLock(const BackupFileLock&) = delete;
    BackupFileLock& operator=(const BackupFileLock&) = delete;

    // Another run holds the lock: this run must not touch the backup file.
    bool HeldByAnotherRun() const { return heldByAnother_; }
    bool Held() const { return fd_.valid(); }

    // Whether some run holds the lock of `backupFileName` right now.
    static bool IsHeld(const std::string& backupFileName);

private:
    std::string lockFileName_;
    FileDescriptor fd_;
    bool heldByAnother_ = false;
};

}  // namespace tunox
