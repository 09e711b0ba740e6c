/*
 * Deletes the file of a backup run that did not complete. The constructor notes whether the path
 * existed; lstat makes a link count as existing even when its target does not. The destructor
 * closes the query and connection before deleting, so that SQLite no longer holds the file.
 */
#include "database/backup/incomplete_backup_guard.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tunox {

namespace {
bool PathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

IncompleteBackupGuard::IncompleteBackupGuard(TZConnection& connection, TZQuery& query, std::string fileName)
    : connection_(connection), query_(query), fileName_(std::move(fileName)), existedBefore_(PathExists(fileName_)) {}

IncompleteBackupGuard::~IncompleteBackupGuard() {
    if (keep_) return;
    try {
        query_.Close();
        connection_.Disconnect();
    } catch (...) {
        // Closing is best effort; the file is removed all the same.
    }
    if (existedBefore_) return;
    // Only regular files are unlinked; a link or directory of that name stays.
    if (IsRegularFile(fileName_)) unlink(fileName_.c_str());
    const std::string journal = fileName_ + "-journal";
    if (IsRegularFile(journal)) unlink(journal.c_str());
}

}  // namespace tunox
