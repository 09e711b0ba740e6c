/*
 * Copies one file's bytes into another: first through copy_file_range, and through pread and
 * pwrite once the kernel cannot copy between the two. CopyFileTo opens the source and takes a
 * whole-file fcntl read lock on it, waiting a few seconds for a writer. It then creates or
 * truncates the destination, hands both descriptors to CopyFileContent and may give the copy the
 * source's modification time. Failures return false with a reason text instead of raising.
 */
#include "util/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "util/file_descriptor.h"
#include "util/interruption.h"

namespace tunox {

namespace {

constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(50);
// The 1 MiB buffer is allocated only after copy_file_range has been given up.
constexpr std::size_t kBufferSize = 1 << 20;
// A copy looks for an interruption between chunks of this size.
constexpr off_t kChunkSize = off_t{16} << 20;

// Starts writing a copied chunk to disk at once, so that the flush that
// completes a backup finds little left to write: writing overlaps the copy
// instead of following it. Only a hint; errors show at that flush.
void StartWriteBack(int fd, off_t offset, off_t length) { sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE); }

// The reason is built from the current errno, so this must be called before anything else can
// change errno.
bool Fail(std::string* reason, const std::string& what) {
    if (reason != nullptr) *reason = what + ": " + std::strerror(errno);
    return false;
}

// A lock refused with EACCES or EAGAIN is retried until the deadline. errno is left from the last
// try, which CopyFileTo reads to tell a held lock from another failure.
bool LockForReading(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;  // l_start = 0, l_len = 0: the whole file
    while (fcntl(fd, F_SETLK, &lock) != 0) {
        if ((errno != EACCES && errno != EAGAIN) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kLockRetry);
    }
    return true;
}

}  // namespace

bool CopyFileContent(int from, int to, off_t length, std::string* reason) {
    const auto fail = [&] {
        const int error = errno;
        // While an interruption is pending, it is reported in its own words rather than as the
        // errno of whatever call stopped.
        if (reason != nullptr) *reason = Interrupted() ? InterruptionReason() : std::string(std::strerror(error));
        return false;
    };
    off_t done = 0;
    // This only turns false, so once plain reads start, no later chunk goes back to
    // copy_file_range.
    bool kernelCopies = true;
    std::vector<char> buffer;
    while (done < length) {
        if (Interrupted()) return fail();
        // Chunks are at most 16 MiB, and an interruption is checked before each; 40 MiB is copied
        // as 16, 16 and 8 MiB.
        const std::size_t chunk = static_cast<std::size_t>(std::min<off_t>(length - done, kChunkSize));
        if (kernelCopies) {
            off_t in = done, out = done;
            // Separate offset variables leave the descriptors' own file positions untouched; each
            // call starts at done.
            const ssize_t copied = copy_file_range(from, &in, to, &out, chunk, 0);
            if (copied > 0) {
                StartWriteBack(to, done, copied);
                done += copied;
                continue;
            }
            if (copied == 0) break;  // the file ended sooner
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return fail();
            kernelCopies = false;  // the kernel cannot copy between these files: plain reads from here
            continue;
        }
        if (buffer.empty()) buffer.resize(kBufferSize);
        // A plain read asks for at most the buffer's 1 MiB, even when the chunk is larger.
        const ssize_t got = pread(from, buffer.data(), std::min(buffer.size(), chunk), done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail();
        if (got == 0) break;
        // A short write is continued at the next offset until every byte read is out.
        for (ssize_t written = 0; written < got;) {
            if (Interrupted()) return fail();
            const ssize_t put =
                pwrite(to, buffer.data() + written, static_cast<std::size_t>(got - written), done + written);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return fail();
            written += put;
        }
        StartWriteBack(to, done, got);
        done += got;
    }
    // A source that shrank since its size was taken ends early and is reported with counts, as in
    // "ended after 100 of 200 bytes"; bytes added since then are not copied.
    if (done < length) {
        if (reason != nullptr)
            *reason = "the file being copied ended after " + std::to_string(done) + " of " + std::to_string(length) +
                      " bytes";
        return false;
    }
    return true;
}

bool CopyFileTo(const std::string& source, const std::string& dest, bool keepDate, std::string* reason) {
    FileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return Fail(reason, "cannot open \"" + source + "\"");
    if (!LockForReading(in.get())) {
        // errno still holds the last fcntl error, which separates a lock held past the wait from a
        // failed lock call.
        if (errno == EACCES || errno == EAGAIN) {
            if (reason != nullptr) *reason = "\"" + source + "\" is locked by a writer";
            return false;
        }
        return Fail(reason, "cannot lock \"" + source + "\"");
    }
    struct stat info {};
    if (fstat(in.get(), &info) != 0) return Fail(reason, "cannot read \"" + source + "\"");
    // Opening a directory read-only succeeds, so it is refused here, with EISDIR set by hand for
    // the reason text.
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return Fail(reason, "cannot read \"" + source + "\"");
    }

    // The destination is created with mode 0666, narrowed by the umask, or truncated when it
    // exists.
    FileDescriptor out(open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.valid()) return Fail(reason, "cannot create \"" + dest + "\"");
    std::string copyError;
    if (!CopyFileContent(in.get(), out.get(), info.st_size, &copyError)) {
        if (reason != nullptr) *reason = "cannot copy to \"" + dest + "\": " + copyError;
        return false;
    }
    // Closing is checked because a write error may show only at close.
    if (!out.Close()) return Fail(reason, "cannot write \"" + dest + "\"");

    // Both access and modification time become the source's modification time with nanoseconds
    // dropped, so 12:00:05.7 becomes 12:00:05.
    if (keepDate) {
        struct timespec times[2];
        times[0].tv_sec = info.st_mtim.tv_sec;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        utimensat(AT_FDCWD, dest.c_str(), times, 0);  // a failure here is not a failed copy
    }
    return true;
}

}  // namespace tunox
