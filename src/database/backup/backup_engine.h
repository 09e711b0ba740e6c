#pragma once

#include "util/string_list.h"

namespace tunox {

// How far a server backup got. An exception that leaves CreateBackup says
// nothing of that; the run's report of it needs to know.
struct BackupProgress {
    bool startRecorded = false;  // status "started" is in the source's record
    bool backupNamed = false;    // the complete backup has its name
};

// Backs up the server source database into the SQLite file BackupFileName.
// True when the backup file is complete; a failure is reported on standard
// output (and, once the source is connected, in its status record).
// The backup is written to a temporary file beside BackupFileName and takes
// that name only when complete, so that an older file of the name is
// replaced only by a complete backup. `progress` follows the run, also when
// an exception leaves it.
bool CreateBackup(BackupProgress& progress);

// After a failure that left CreateBackup by an exception (already reported
// on standard output by the run): records status 3 with `lines` in the
// source's status record, when the run had recorded "started", its backup
// is not complete and the source is a server that is still connected.
// Prints nothing; a failure to record is swallowed: it must not hide the
// first.
void RecordBackupFailure(const BackupProgress& progress, const TStringList& lines) noexcept;

}  // namespace tunox
