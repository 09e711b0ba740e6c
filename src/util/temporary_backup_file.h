#pragma once
// A backup is written under a temporary name in its own folder and takes
// its real name only when it is complete, so that neither a failed nor an
// interrupted run can leave a partial file under a backup's name, and an
// older file of that name is replaced only by a complete one.
//
// The temporary name is ".<stem>.<process id>.tmp", the stem being the
// backup's name or, for a very long one, a shortened form of it (see
// companion_file_stem.h): hidden, and never ending in ".sq3", so that the
// rotation never counts it. SQLite adds its journal beside it as
// "<temporary name>-journal".

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "util/file_descriptor.h"

namespace tunox {

// "<folder>/.<stem>.<pid>.tmp" for the backup file "<folder>/<name>".
std::string TemporaryBackupFileName(const std::string& backupFileName, pid_t pid);

// For a file name found in a backup folder: the stem of the backup whose
// temporary file (or a companion of SQLite's, such as its journal) it is,
// or nothing when it is no such file.
std::optional<std::string> BackupNameOfTemporaryFile(const std::string& fileName);

// Owns the temporary file of one backup and its clean-up. The file is made
// in the folder that the backup's name leads to when the object is made;
// that folder stays open, so that the file is removed from it on every way
// out, also when the folder has meanwhile been moved or its name taken.
// Not thread-safe.
class TemporaryBackupFile {
public:
    // Creates the file exclusively (an existing file or link of that name
    // is an error, and no link is followed), readable and writable by its
    // owner alone until Commit() gives it `mode`. Never throws; see Created().
    TemporaryBackupFile(std::string backupFileName, mode_t mode);
    // Unless committed: runs the step given to CloseBeforeRemoving(), then
    // removes the file, when the folder's entry still is the file made here,
    // and SQLite's companions of it.
    ~TemporaryBackupFile();
    TemporaryBackupFile(const TemporaryBackupFile&) = delete;
    TemporaryBackupFile& operator=(const TemporaryBackupFile&) = delete;

    bool Created() const { return fd_.valid(); }
    // Why the file could not be created, with the system's reason.
    const std::string& CreateError() const { return createError_; }
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_.get(); }

    // Whether the temporary name still leads to the file made here (nobody
    // has put another file or a link in its place, nor moved the folder).
    bool StillOurs() const;

    // `close` ends whatever still has the file open (a database connection,
    // which would otherwise roll back into it), before an incomplete file is
    // removed. What it throws is ignored: the file is removed all the same.
    void CloseBeforeRemoving(std::function<void()> close) { close_ = std::move(close); }

    // The backup is complete: gives it its permission bits, flushes it to
    // disk, removes SQLite's companions of the file it replaces (see
    // sqlite_companion_files.h), renames it over the backup name (a link of
    // that name is itself replaced, never its target) and flushes the
    // folder. The caller holds the backup's lock, so that no other run
    // writes that name meanwhile. False, with the
    // reason, on any failure; the file then goes with this object unless it
    // was renamed.
    bool Commit(std::string* reason);

private:
    std::string backupFileName_;
    std::string path_;
    std::string name_;  // of the file in folder_
    mode_t mode_;
    FileDescriptor folder_;
    FileDescriptor fd_;
    std::string createError_;
    std::function<void()> close_;
    bool committed_ = false;
};

}  // namespace tunox
