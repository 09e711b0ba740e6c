#pragma once
// One run at a time per backup file. A run that writes a backup holds an
// exclusive advisory lock (flock) on a hidden lock file beside it,
// ".<stem>.lock" (see companion_file_stem.h), from before it removes an
// older file of that name until the backup is complete or given up. A
// second run for the same file finds the lock taken and stops without
// touching the file. Whatever removes a file that belongs to another backup
// (the rotation, the clean-up of ended runs) does so only while holding
// that backup's lock, so that it never races a run that writes it.

#include <string>

#include "util/file_descriptor.h"

namespace tunox {

// "<folder>/.<stem>.lock" for the backup file "<folder>/<name>".
std::string BackupLockFileName(const std::string& backupFileName);
// The same from the folder (with its trailing "/") and the stem, as found in
// the name of another of the backup's hidden files.
std::string LockFileNameOfStem(const std::string& folder, const std::string& stem);

// Owns the lock file while it holds the lock. Not thread-safe.
class BackupFileLock {
public:
    // Takes the lock for `backupFileName` as the run that writes it,
    // retrying for up to a second so that another run's brief hold (its
    // rotation or clean-up) is not taken for a run. Never throws. When the
    // folder takes no new file (it may not be written, does not exist, or
    // is full), the run goes on unlocked: it cannot write its backup there
    // either, and says so then, unless its rotation makes room in a full
    // folder; it then takes the lock anew before it writes. Any other failure leaves the run without
    // its lock, and it must stop: see Unusable(). An entry at the lock's
    // name that cannot serve as the lock (a symbolic link, a folder, a pipe,
    // a file this process may not open) is such a failure; it is not
    // replaced, since it is not this program's and could not be swapped
    // without racing another run that swaps it too.
    explicit BackupFileLock(const std::string& backupFileName);
    // Takes the lock file `lockFileName` only if it is free at once, for
    // removing files of another backup while holding it.
    static BackupFileLock TakeIfFree(std::string lockFileName);
    // Removes the lock file while still holding it, then releases the lock.
    ~BackupFileLock();
    BackupFileLock(BackupFileLock&&) = default;
    BackupFileLock(const BackupFileLock&) = delete;
    BackupFileLock& operator=(const BackupFileLock&) = delete;
    BackupFileLock& operator=(BackupFileLock&&) = delete;

    // Another run holds the lock: this run must not touch the backup file.
    bool HeldByAnotherRun() const { return heldByAnother_; }
    bool Held() const { return fd_.valid(); }
    // Why the lock cannot be had, other than another run holding it or a
    // folder that takes no file (empty then): the run must not write
    // without its lock.
    const std::string& Unusable() const { return unusable_; }
    // The lock file could not be made for lack of room in the folder (no
    // space, no inode, the quota used up). Then no run holds this lock (a
    // run's lock file is there while it holds it), and no run can make its
    // temporary file in that folder either.
    bool NoRoomForLockFile() const { return noRoom_; }

    // Whether some run holds the lock of `backupFileName` right now.
    static bool IsHeld(const std::string& backupFileName);

private:
    BackupFileLock(std::string lockFileName, bool waitBriefly);

    std::string lockFileName_;
    FileDescriptor fd_;
    bool heldByAnother_ = false;
    bool noRoom_ = false;
    std::string unusable_;
};

}  // namespace tunox
