#pragma once

namespace tunox {

// Backs up an SQLite source by copying its database file into
// BackupFileName. True when the copy is complete.
bool CopySQLiteDatabase();

}  // namespace tunox
