#include "app/backup_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "util/app_path.h"
#include "util/file_descriptor.h"

namespace tunox {

namespace {

constexpr auto kRetryFor = std::chrono::seconds(1);
constexpr auto kRetryStep = std::chrono::milliseconds(50);

// The open lock file is still the one that the name leads to: its previous
// owner may have removed it between our open and our flock.
bool StillNamed(int fd, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

}  // namespace

std::string BackupLockFileName(const std::string& backupFileName) {
    return DirectoryPathOf(backupFileName) + "." + FileNameOf(backupFileName) + ".lock";
}

BackupFileLock::BackupFileLock(const std::string& backupFileName) : lockFileName_(BackupLockFileName(backupFileName)) {
    const auto deadline = std::chrono::steady_clock::now() + kRetryFor;
    for (;;) {
        FileDescriptor fd(open(lockFileName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd.valid()) return;  // no lock can be had here; see the header
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (StillNamed(fd.get(), lockFileName_)) {
                fd_ = std::move(fd);
                return;
            }
            continue;  // a removed lock file: take the new one
        }
        if (errno != EWOULDBLOCK) return;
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
    const FileDescriptor fd(open(BackupLockFileName(backupFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.valid() && flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace tunox
