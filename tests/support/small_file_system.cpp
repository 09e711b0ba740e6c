/*
 * Mounts a tmpfs while the object lives and fills it on request: Fill writes 4096-byte blocks into
 * one file until a write fails with ENOSPC, and FillInodes creates empty files until one cannot be
 * created.
 */
#include "support/small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/test_files.h"

namespace tunox::test {

SmallFileSystem::SmallFileSystem(std::string path, const std::string& options) : path_(std::move(path)) {
    MakeDirectory(path_);
    // A failed mount is recorded rather than thrown, with the strerror text kept in error_.
    mounted_ = mount("tunox-test", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH detaches the mount at once, even while files on it are still open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

bool SmallFileSystem::Fill() const {
    const int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    bool full = false;
    while (fd >= 0 && !full) full = write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
    if (fd >= 0) close(fd);
    return full;
}

bool SmallFileSystem::FillInodes(const std::string& folder) const {
    for (int i = 0;; ++i) {
        const int fd =
            open((folder + "/filler" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return errno == ENOSPC;
        close(fd);
    }
}

}  // namespace tunox::test
