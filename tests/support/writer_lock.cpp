/*
 * Opens a file read-write and takes a non-blocking fcntl write lock on all of it, held until
 * Release closes the descriptor.
 */
#include "support/writer_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace tunox::test {

WriterLock::WriterLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // l_start and l_len stay zero, so the lock covers the whole file, however far it grows.
    lock.l_whence = SEEK_SET;
    if (fd_ < 0 || fcntl(fd_, F_SETLK, &lock) != 0) {
        Release();
        throw std::runtime_error("cannot lock " + path);
    }
}

void WriterLock::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace tunox::test
