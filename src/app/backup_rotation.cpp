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
#include "util/date_time_number.h"
#include "util/directories.h"

namespace tunox {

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
        // The directory search reports whole seconds.
        files.emplace_back(name, UnixTimeToDateTime(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_size));
    }
    return files;
}

// The file exists, but this process may not write it.
bool IsReadOnly(const std::string& path) { return access(path.c_str(), W_OK) != 0; }

void WarnReadOnly(const std::string& path) { std::cout << "W: Cannot delete \"ReadOnly\" file: " << path << std::endl; }

// Takes the file at `index` off the list and deletes it, naming it after
// `verboseText` when verbose. A file that is gone or that another run holds
// is only taken off; a read-only one is warned about and answers false: it
// ends the pass.
bool TakeOffAndDelete(std::vector<TFileM>& files, std::size_t index, const std::string& folder,
                      const char* verboseText) {
    const std::string path = folder + files[index].Name;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(index));
    if (!FileExists(path) || BackupFileLock::IsHeld(path)) return true;
    if (IsReadOnly(path)) {
        WarnReadOnly(path);
        return false;
    }
    if (Verbose) std::cout << verboseText << path << std::endl;
    unlink(path.c_str());
    return true;
}

// Empty files go first, walking from the end of the list; they no longer
// count. A read-only one ends this pass. A file that another run is still
// writing (an SQLite backup stays empty until its commit) is left alone.
void DeleteEmptyFiles(std::vector<TFileM>& files, const std::string& folder) {
    for (std::size_t i = files.size(); i-- > 0;) {
        if (files[i].Size != 0) continue;
        if (!TakeOffAndDelete(files, i, folder, "Delete file with size = 0: ")) return;
    }
}

// The index of the earliest file older than now (the first of equal ones),
// or npos when every file is as new as now or newer.
std::size_t OldestBeforeNow(const std::vector<TFileM>& files) {
    double earliest = NowAsDateTime();
    std::size_t chosen = std::string::npos;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].Time < earliest) {
            earliest = files[i].Time;
            chosen = i;
        }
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
    std::vector<TFileM> files = ListBackupFiles(folder);
    DeleteEmptyFiles(files, folder);
    DeleteOldestFiles(files, folder);
}

}  // namespace tunox
