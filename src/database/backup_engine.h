#pragma once

namespace tunox {

// Backs up the server source database into the SQLite file BackupFileName.
// True when the backup file is complete; a failure is reported on standard
// output (and, once the source is connected, in its status record).
bool CreateBackup();

}  // namespace tunox
