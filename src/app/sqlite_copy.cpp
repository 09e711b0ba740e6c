#include "app/sqlite_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "app/source_file_guard.h"
#include "database/module_state.h"
#include "util/file_copy.h"

namespace tunox {

namespace {

// What identifies a file's content as untouched.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
};

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// After a failed copy: a backup file that the copy created or began to
// overwrite is incomplete and goes; a file that it never touched stays.
void RemoveIncompleteBackup(const std::optional<FileStamp>& before) {
    const std::optional<FileStamp> after = StampOf(BackupFileName);
    if (!after || (before && SameStamp(*before, *after))) return;
    unlink(BackupFileName.c_str());
}

}  // namespace

bool CopySQLiteDatabase() {
    if (SourceConnection->Connected()) SourceConnection->Disconnect();
    const std::string& database = SourceConnection->Database;
    if (IsSourceDatabaseFile(BackupFileName)) {
        std::cout << "Error: The backup file is the database file itself, not copied: \"" << database << "\""
                  << std::endl;
        return false;
    }
    const std::optional<FileStamp> before = StampOf(BackupFileName);
    std::string reason;
    if (CopyFileTo(database, BackupFileName, false, &reason)) return true;
    std::cout << "Error: Cannot copy the database file \"" << database << "\": " << reason << std::endl;
    RemoveIncompleteBackup(before);
    return false;
}

}  // namespace tunox
