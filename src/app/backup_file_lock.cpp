#include "app/backup_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "util/app_path.h"
#include "util/companion_file_stem.h"

namespace tunox {

namespace {

constexpr auto kRetryFor = std::chrono::seconds(1);
constexpr auto kRetryStep = std::chrono::milliseconds(50);

// The open lock file is still the one that the name leads to: its previous
// owner may have removed it between our open and our flock.
bool StillNamed(int fd, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// The folder cannot take a new file at all: then the backup's own file
// cannot be made there either.
bool FolderTakesNoFile(int createError) {
    switch (createError) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOSPC:
        case EDQUOT:
        case ENAMETOOLONG:
            return true;
        default:
            return false;
    }
}

// Why the lock file `path` cannot be opened (the open failed with
// `openError`), or empty when nothing stands at the name and the folder
// takes no file.
std::string WhyUnusable(const std::string& path, int openError) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0)
        return FolderTakesNoFile(openError) ? std::string()
                                            : "cannot create \"" + path + "\": " + std::strerror(openError);
    if (S_ISLNK(entry.st_mode)) return "\"" + path + "\" is a symbolic link, not a lock file";
    if (!S_ISREG(entry.st_mode)) return "\"" + path + "\" is not a regular file";
    return "cannot open \"" + path + "\": " + std::strerror(openError);
}

}  // namespace

std::string BackupLockFileName(const std::string& backupFileName) {
    return LockFileNameOfStem(DirectoryPathOf(backupFileName), CompanionStem(FileNameOf(backupFileName)));
}

std::string LockFileNameOfStem(const std::string& folder, const std::string& stem) {
    return folder + "." + stem + ".lock";
}

BackupFileLock::BackupFileLock(const std::string& backupFileName)
    : BackupFileLock(BackupLockFileName(backupFileName), true) {}

BackupFileLock BackupFileLock::TakeIfFree(std::string lockFileName) {
    return BackupFileLock(std::move(lockFileName), false);
}

BackupFileLock::BackupFileLock(std::string lockFileName, bool waitBriefly) : lockFileName_(std::move(lockFileName)) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = waitBriefly ? start + kRetryFor : start;
    for (;;) {
        // No link is followed, and a pipe at the name does not block the open.
        FileDescriptor fd(open(lockFileName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        if (!fd.valid()) {
            const int openError = errno;
            noRoom_ = openError == ENOSPC || openError == EDQUOT;
            unusable_ = WhyUnusable(lockFileName_, openError);
            return;
        }
        struct stat opened {};
        if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            unusable_ = "\"" + lockFileName_ + "\" is not a regular file";
            return;
        }
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (StillNamed(fd.get(), lockFileName_)) {
                fd_ = std::move(fd);
                return;
            }
            continue;  // a removed lock file: take the new one
        }
        if (errno != EWOULDBLOCK) {
            unusable_ = "cannot lock \"" + lockFileName_ + "\": " + std::strerror(errno);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            heldByAnother_ = true;
            return;
        }
        std::this_thread::sleep_for(kRetryStep);
    }
}

BackupFileLock::~BackupFileLock() {
    // Removed while still held (the descriptor closes after this), so that
    // a run waiting on this file sees that it is gone and makes a new one.
    if (fd_.valid()) unlink(lockFileName_.c_str());
}

bool BackupFileLock::IsHeld(const std::string& backupFileName) {
    // Closing the descriptor releases the shared lock, if it was taken.
    const FileDescriptor fd(
        open(BackupLockFileName(backupFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.valid() && flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace tunox
