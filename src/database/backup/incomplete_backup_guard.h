#pragma once
// Makes sure that a backup run which does not complete leaves no file that
// looks like a backup.

#include <string>

#include "dbaccess/connection.h"
#include "dbaccess/query.h"

namespace tunox {

// Created just before the backup connection opens the file. Unless Keep()
// is called, the destructor closes the backup query, disconnects the backup
// connection (SQLite rolls back an open transaction) and deletes the file
// and its journal, but only when the file did not exist before: a file that
// this run did not create is never removed. Never throws.
class IncompleteBackupGuard {
public:
    IncompleteBackupGuard(TZConnection& connection, TZQuery& query, std::string fileName);
    ~IncompleteBackupGuard();
    IncompleteBackupGuard(const IncompleteBackupGuard&) = delete;
    IncompleteBackupGuard& operator=(const IncompleteBackupGuard&) = delete;

    // The backup file is complete: leave it.
    void Keep() { keep_ = true; }

private:
    TZConnection& connection_;
    TZQuery& query_;
    std::string fileName_;
    bool existedBefore_;
    bool keep_ = false;
};

}  // namespace tunox
