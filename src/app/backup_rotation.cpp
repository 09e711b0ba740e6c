#include "app/backup_rotation.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <vector>

#include "app/app_state.h"
#include "app/backup_file_lock.h"
#include "app/source_file_guard.h"
#include "database/module_state.h"
#include "util/app_path.h"
#include "util/directories.h"
#include "util/interruption.h"
#include "util/sqlite_companion_files.h"

namespace tunox {

TFileM::TFileM(std::string name, const struct stat& info)
    : Name(std::move(name)),
      Time(std::chrono::sys_seconds(std::chrono::seconds(info.st_mtim.tv_sec))),
      Size(static_cast<std::int64_t>(info.st_size)),
      Device(info.st_dev),
      Inode(info.st_ino),
      Modified(info.st_mtim) {}

namespace {

// Owns an open directory stream.
class DirectoryStream {
public:
    explicit DirectoryStream(const std::string& path) : stream_(opendir(path.c_str())) {}
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (stream_ != nullptr) closedir(stream_);
    }
    // The next entry's name, or false at the end.
    bool Next(std::string& name) {
        if (stream_ == nullptr) return false;
        const dirent* entry = readdir(stream_);
        if (entry == nullptr) return false;
        name = entry->d_name;
        return true;
    }

private:
    DIR* stream_;
};

// The "*.sq3" files of `folder` (every file that matches, whoever made it),
// in the order in which the directory lists them. A file of the new
// backup's own name is not among them: the new backup replaces it once
// complete, and a failed run leaves it as it was.
std::vector<TFileM> ListBackupFiles(const std::string& folder) {
    std::vector<TFileM> files;
    const std::string ownName = FileNameOf(BackupFileName);
    DirectoryStream directory(folder);
    for (std::string name; directory.Next(name);) {
        if (name == "." || name == ".." || name == ownName || fnmatch("*.sq3", name.c_str(), 0) != 0) continue;
        const std::string path = folder + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || IsSourceDatabaseFile(path)) continue;
        files.emplace_back(name, info);
    }
    return files;
}

// The name still leads to the file that the listing found: not a newer
// backup that another run has put in its place (or rewritten) since.
bool StillAsListed(const std::string& path, const TFileM& listed) {
    struct stat now {};
    return stat(path.c_str(), &now) == 0 && now.st_dev == listed.Device && now.st_ino == listed.Inode &&
           now.st_mtim.tv_sec == listed.Modified.tv_sec && now.st_mtim.tv_nsec == listed.Modified.tv_nsec;
}

// The file exists, but this process may not write it.
bool IsReadOnly(const std::string& path) { return access(path.c_str(), W_OK) != 0; }

void WarnReadOnly(const std::string& path) { std::cout << "W: Cannot delete \"ReadOnly\" file: " << path << std::endl; }

// Takes the file at `index` off the list and deletes it, with SQLite's
// companions of it, naming it after `verboseText` when verbose. A file that
// is gone, that another run holds or that is no longer the one listed is
// only taken off; a read-only one is warned about and answers false: it
// ends the pass. A run that has been interrupted deletes nothing more.
bool TakeOffAndDelete(std::vector<TFileM>& files, std::size_t index, const std::string& folder,
                      const char* verboseText) {
    const TFileM listed = files[index];
    const std::string path = folder + listed.Name;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(index));
    if (!FileExists(path)) return true;
    // Held until the file is gone, so that no run replaces it meanwhile. A
    // lock file that the folder has no room for is held by no run, and no
    // run can be writing that backup there: the file goes without it, which
    // is how a full folder gets room again.
    const BackupFileLock lock = BackupFileLock::TakeIfFree(BackupLockFileName(path));
    if (!(lock.Held() || lock.NoRoomForLockFile()) || !StillAsListed(path, listed)) return true;
    ThrowIfInterrupted();
    if (IsReadOnly(path)) {
        WarnReadOnly(path);
        return false;
    }
    if (Verbose) std::cout << verboseText << path << std::endl;
    if (unlink(path.c_str()) == 0) RemoveSqliteCompanions(path);
    return true;
}

// Empty files go first, walking from the end of the list; they no longer
// count. A read-only one ends this pass. A file whose backup another run is
// writing is left alone: that run replaces it once its backup is complete,
// and a run that fails must leave it as it was.
void DeleteEmptyFiles(std::vector<TFileM>& files, const std::string& folder) {
    for (std::size_t i = files.size(); i-- > 0;) {
        if (files[i].Size != 0) continue;
        if (!TakeOffAndDelete(files, i, folder, "Delete file with size = 0: ")) return;
    }
}

// The index of the earliest file older than now (the first of equal ones),
// or npos when every file is as new as now or newer.
std::size_t OldestBeforeNow(const std::vector<TFileM>& files) {
    const auto now = std::chrono::system_clock::now();
    std::size_t chosen = std::string::npos;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool earlier = chosen == std::string::npos ? files[i].Time < now : files[i].Time < files[chosen].Time;
        if (earlier) chosen = i;
    }
    return chosen;
}

// The oldest files beyond KeepCount; a read-only one ends the rotation.
void DeleteOldestFiles(std::vector<TFileM>& files, const std::string& folder) {
    while (files.size() > static_cast<std::size_t>(KeepCount)) {
        const std::size_t oldest = OldestBeforeNow(files);
        if (oldest == std::string::npos) return;
        if (!TakeOffAndDelete(files, oldest, folder, "Delete old file: ")) return;
    }
}

}  // namespace

void DeleteOldBackups() {
    const std::string folder = DirectoryPathOf(BackupFileName);
    if (KeepCount <= 0 || !DirectoryExists(folder)) return;
    ThrowIfInterrupted();
    std::vector<TFileM> files = ListBackupFiles(folder);
    DeleteEmptyFiles(files, folder);
    DeleteOldestFiles(files, folder);
}

}  // namespace tunox
