/*
 * Copies an SQLite source to BackupFileName through a snapshot copy, after refusing a backup path
 * that is the source file itself.
 */
#include "app/sqlite_copy.h"

#include <iostream>

#include "app/source_file_guard.h"
#include "app/sqlite_snapshot_copy.h"
#include "database/module_state.h"

namespace tunox {

bool CopySQLiteDatabase() {
    // Any open source connection is closed before the check and the copy.
    if (SourceConnection->Connected()) SourceConnection->Disconnect();
    const std::string& database = SourceConnection->Database;
    if (IsSourceDatabaseFile(BackupFileName)) {
        std::cout << "Error: The backup file is the database file itself, not copied: \"" << database << "\""
                  << std::endl;
        return false;
    }
    std::string reason;
    // On failure CopySqliteSnapshot's reason goes into the message; both error paths print to
    // standard output and return false.
    if (CopySqliteSnapshot(database, BackupFileName, SourceConnection->LibraryLocation, &reason)) return true;
    std::cout << "Error: Cannot copy the database file \"" << database << "\": " << reason << std::endl;
    return false;
}

}  // namespace tunox
