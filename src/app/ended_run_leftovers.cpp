#include "app/ended_run_leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/backup_file_lock.h"
#include "util/app_path.h"
#include "util/temporary_backup_file.h"
#include "util/text.h"

namespace tunox {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockSuffix = ".lock";

// Only files of backups take part: their name ends in ".sq3" in some
// letter case.
bool IsBackupName(std::string_view name) { return name.size() > 4 && SameText(name.substr(name.size() - 4), ".sq3"); }

// The backup name that a hidden lock file ".<name>.lock" belongs to.
std::optional<std::string> BackupNameOfLockFile(std::string_view fileName) {
    if (!fileName.starts_with('.') || !fileName.ends_with(kLockSuffix)) return std::nullopt;
    fileName.remove_prefix(1);
    fileName.remove_suffix(kLockSuffix.size());
    if (!IsBackupName(fileName)) return std::nullopt;
    return std::string(fileName);
}

std::optional<std::string> BackupNameOfTemporary(const std::string& fileName) {
    std::optional<std::string> backup = BackupNameOfTemporaryFile(fileName);
    if (backup && !IsBackupName(*backup)) return std::nullopt;
    return backup;
}

void RemoveIfRegularFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
}

}  // namespace

void RemoveLeftoversOfEndedRuns(const std::string& backupFileName) {
    const std::string folder = DirectoryPathOf(backupFileName);
    const std::string ownName = FileNameOf(backupFileName);
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const std::optional<std::string> backup = BackupNameOfTemporary(name)) {
            if (*backup == ownName || !BackupFileLock::IsHeld(folder + *backup)) RemoveIfRegularFile(folder + name);
        } else if (const std::optional<std::string> locked = BackupNameOfLockFile(name)) {
            // Our own lock file is in use; another one nobody holds is stale.
            if (*locked != ownName && !BackupFileLock::IsHeld(folder + *locked)) RemoveIfRegularFile(folder + name);
        }
    }
}

}  // namespace tunox
