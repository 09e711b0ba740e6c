#include "app/ended_run_leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/backup_file_lock.h"
#include "util/app_path.h"
#include "util/companion_file_stem.h"
#include "util/temporary_backup_file.h"
#include "util/text.h"

namespace tunox {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockSuffix = ".lock";

// Only files of backups take part: their stem ends in ".sq3" in some
// letter case (a shortened stem keeps the name's end).
bool IsBackupStem(std::string_view stem) { return stem.size() > 4 && SameText(stem.substr(stem.size() - 4), ".sq3"); }

// Whether `fileName` is a lock file ".<stem>.lock" of a backup.
bool IsLockFileName(std::string_view fileName) {
    if (!fileName.starts_with('.') || !fileName.ends_with(kLockSuffix)) return false;
    fileName.remove_prefix(1);
    fileName.remove_suffix(kLockSuffix.size());
    return IsBackupStem(fileName);
}

std::optional<std::string> StemOfTemporary(const std::string& fileName) {
    std::optional<std::string> stem = BackupNameOfTemporaryFile(fileName);
    if (stem && !IsBackupStem(*stem)) return std::nullopt;
    return stem;
}

void RemoveIfRegularFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
}

}  // namespace

void RemoveLeftoversOfEndedRuns(const std::string& backupFileName) {
    const std::string folder = DirectoryPathOf(backupFileName);
    const std::string ownStem = CompanionStem(FileNameOf(backupFileName));
    const std::string ownLock = FileNameOf(BackupLockFileName(backupFileName));
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const std::optional<std::string> stem = StemOfTemporary(name)) {
            if (*stem == ownStem) {
                RemoveIfRegularFile(folder + name);
            } else {
                // Removed only while holding that backup's lock: a run that
                // starts for it meanwhile waits, and then makes its own file.
                const BackupFileLock other = BackupFileLock::TakeIfFree(LockFileNameOfStem(folder, *stem));
                if (other.Held()) RemoveIfRegularFile(folder + name);
            }
        } else if (IsLockFileName(name) && name != ownLock) {
            // Nobody holds a stale lock file: taking it shows that, and the
            // lock removes its file while still holding it, so that a run
            // that opened it meanwhile finds it gone and makes a new one.
            const BackupFileLock stale = BackupFileLock::TakeIfFree(folder + name);
        }
    }
}

}  // namespace tunox
