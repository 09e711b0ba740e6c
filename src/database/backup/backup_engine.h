#pragma once

#include "util/string_list.h"

namespace tunox {

// Backs up the server source database into the SQLite file BackupFileName.
// True when the backup file is complete; a failure is reported on standard
// output (and, once the source is connected, in its status record).
// The backup is written to a temporary file beside BackupFileName and takes
// that name only when complete, so that an older file of the name is
// replaced only by a complete backup.
bool CreateBackup();

// After a failure that left CreateBackup by an exception (already reported
// on standard output by the run): records status 3 with `lines` in the
// source's status record, when the source is a server that is still
// connected. A failure to record is swallowed: it must not hide the first.
void RecordBackupFailure(const TStringList& lines) noexcept;

}  // namespace tunox
