#pragma once
// The backup of an SQLite source: a consistent snapshot of the database
// file, written to a temporary file beside the backup and renamed to the
// backup's name once it is complete.
//
// The source must be a regular file that begins with SQLite's header (or
// is empty, which SQLite reads as an empty database). While it is copied
// the copy holds an SQLite read transaction on it, so that SQLite's own
// locking keeps it consistent: a writer may prepare its transaction (even
// hold its RESERVED lock) but cannot commit meanwhile. A source in
// rollback-journal mode is then copied byte for byte, as fast as cp; a
// hot journal left by a crashed writer has already been rolled back by
// SQLite when the read transaction began, as any reader of the file would.
// A WAL-mode source is copied through SQLite's online backup, so that what
// is committed in its WAL file is in the backup too. Where SQLite cannot
// read it (a folder that this user may only read, where its "-shm" cannot
// be made), one that was closed cleanly (no "-wal") is its main file
// alone, and is copied byte for byte, with the same checks, and with a
// "-wal" that appears meanwhile failing the copy.
//
// A source that a writer holds exclusively (while it commits) is waited
// for up to kSourceBusyWait; after that the copy fails.

#include <chrono>
#include <string>

namespace tunox {

inline constexpr std::chrono::seconds kSourceBusyWait{30};

// Copies `source` into `backupFileName`, which gets the source's permission
// bits and its owner's write bit. True when the backup is complete and in
// place; otherwise nothing is left under the backup's name that was not
// there before, and `reason` says why. `libraryLocation` is the SQLite library to load (empty: the
// default one). Never throws.
bool CopySqliteSnapshot(const std::string& source, const std::string& backupFileName,
                        const std::string& libraryLocation, std::string* reason);

}  // namespace tunox
