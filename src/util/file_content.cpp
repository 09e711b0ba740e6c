#include "util/file_content.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "util/app_path.h"
#include "util/exception.h"
#include "util/file_descriptor.h"
#include "util/interruption.h"

namespace tunox {

namespace {

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string folderPath) : path_(std::move(folderPath) + ".tunox-XXXXXX") {
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!committed_ && opened_) unlink(path_.c_str());
    }
    bool Opened() {
        opened_ = fd_ >= 0;
        return opened_;
    }
    int fd() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }
    bool RenameTo(const std::string& target) {
        committed_ = rename(path_.c_str(), target.c_str()) == 0;
        return committed_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool opened_ = false;
    bool committed_ = false;
};

[[noreturn]] void RaiseOpenError(const std::string& path, const std::string& reason) {
    throw EFOpenError("Unable to open file \"" + path + "\": " + reason);
}
[[noreturn]] void RaiseOpenError(const std::string& path, int error) { RaiseOpenError(path, std::strerror(error)); }

[[noreturn]] void RaiseCreateError(const std::string& path, const std::string& reason) {
    throw EFCreateError("Unable to create file \"" + path + "\": " + reason);
}
[[noreturn]] void RaiseCreateError(const std::string& path, int error) { RaiseCreateError(path, std::strerror(error)); }

// Why flock failed: a lock that another process holds is said as such.
std::string LockFailureReason(int error) {
    return error == EWOULDBLOCK ? "the file is locked by another process" : std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The file that a path finally names, so that a link is kept as a link.
std::string FinalTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

// Truncates and rewrites the file through a second descriptor, then
// flushes it. Should a write fail, the old content is put back as far as it
// can be; either way the failure is raised.
void RewriteInPlace(const std::string& path, const std::string& target, int original, const struct stat& info,
                    std::string_view bytes) {
    std::string old(static_cast<std::size_t>(info.st_size), '\0');
    for (std::size_t done = 0; done < old.size();) {
        const ssize_t got = pread(original, old.data() + done, old.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            throw EFCreateError("Unable to create file \"" + path + "\": " + std::strerror(got < 0 ? errno : EIO));
        done += static_cast<std::size_t>(got);
    }
    const FileDescriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) throw EFCreateError("Unable to create file \"" + path + "\": " + std::strerror(errno));
    if (ftruncate(file.get(), 0) == 0 && WriteAll(file.get(), bytes) && fsync(file.get()) == 0) return;
    const int error = errno;
    if (ftruncate(file.get(), 0) == 0 && lseek(file.get(), 0, SEEK_SET) == 0 && WriteAll(file.get(), old))
        fsync(file.get());
    throw EFCreateError("Unable to create file \"" + path + "\": " + std::strerror(error));
}

// How long a read waits for a lock held on the file. Another run of the
// program holds one only while it rewrites the file (a few kilobytes,
// flushed); a lock held longer is another program's, and the read fails.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// `path` opened as a regular file of at most `maxSize` bytes under a shared
// advisory lock; `info` is its state. The name is opened afresh for each
// try, so that a file that a sibling run has just replaced is read as it is
// now.
FileDescriptor OpenLockedForReading(const std::string& path, std::size_t maxSize, struct stat& info) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        // Not blocking on a pipe; only a regular file is read.
        FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid()) RaiseOpenError(path, errno);
        if (fstat(file.get(), &info) != 0) RaiseOpenError(path, errno);
        if (!S_ISREG(info.st_mode)) RaiseOpenError(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        if (static_cast<std::uintmax_t>(info.st_size) > maxSize) RaiseOpenError(path, EFBIG);
        if (flock(file.get(), LOCK_SH | LOCK_NB) == 0) return file;
        const int error = errno;
        if (error != EWOULDBLOCK || Interrupted() || std::chrono::steady_clock::now() >= deadline)
            RaiseOpenError(path, LockFailureReason(error));
        std::this_thread::sleep_for(kLockRetry);
    }
}

}  // namespace

std::string ReadFileContents(const std::string& path, std::size_t maxSize) {
    struct stat info {};
    const FileDescriptor file = OpenLockedForReading(path, maxSize, info);
    // The file may grow after the size was taken: one byte beyond the limit
    // is asked for, so that growth is seen without reading it all.
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > maxSize) RaiseOpenError(path, EFBIG);
            content.resize(std::min(maxSize + 1, used + 64 * 1024));
        }
        const ssize_t got = read(file.get(), content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) RaiseOpenError(path, errno);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    return content;  // the lock goes with the descriptor
}

void ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const std::string target = FinalTarget(path);
    const FileDescriptor original(open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (!original.valid()) RaiseCreateError(path, errno);
    if (flock(original.get(), LOCK_EX | LOCK_NB) != 0) RaiseCreateError(path, LockFailureReason(errno));
    struct stat info {};
    if (fstat(original.get(), &info) != 0) RaiseCreateError(path, errno);

    TemporaryFile temporary(DirectoryPathOf(target));
    if (!temporary.Opened()) {
        // No file can be made beside it (a folder that may not be written):
        // the file itself is rewritten, as writable as it is.
        RewriteInPlace(path, target, original.get(), info, bytes);
        return;
    }
    // The owner can only be kept by a privileged process; elsewhere the new
    // file belongs to whoever rewrote it, as a recreated file would.
    const bool ownerKept = fchown(temporary.fd(), info.st_uid, info.st_gid) == 0;
    static_cast<void>(ownerKept);
    if (fchmod(temporary.fd(), info.st_mode & 07777) != 0) RaiseCreateError(path, errno);
    if (!WriteAll(temporary.fd(), bytes)) RaiseCreateError(path, errno);
    if (fsync(temporary.fd()) != 0) RaiseCreateError(path, errno);
    if (!temporary.Close()) RaiseCreateError(path, errno);
    if (!temporary.RenameTo(target)) RaiseCreateError(path, errno);

    // Make the rename itself durable; the content is already safe either way.
    const std::string folder = DirectoryOf(target);
    const FileDescriptor directory(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) fsync(directory.get());
}

}  // namespace tunox
