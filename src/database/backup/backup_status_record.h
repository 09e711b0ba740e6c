#pragma once
// The state of the last server backup, kept in the source's own param table
// as the row whose ParNr is 8.

#include "database/db_types.h"
#include "util/string_list.h"

namespace tunox {

// Creates or updates row 8 of the source's param table with `status`, the
// message `lines` (each ended by a line feed; NULL when `lines` is null) and
// the current local time as a date-time number. A source without param
// gets an error line on standard output and nothing written. Any database
// error passes to the caller.
void WriteBackupRecord(TBackupStatus status, const TStringList* lines);

// The same without the error line: false when the source has no param.
bool WriteBackupRecordSilently(TBackupStatus status, const TStringList* lines);

}  // namespace tunox
