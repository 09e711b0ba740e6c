/*
 * File helpers for tests: most throw std::runtime_error with the reason when an operation fails,
 * while Exists, ListDirectory and SetImmutableFlag report by their return value. ReadOnlyGuard
 * uses SetImmutableFlag as root and chmod otherwise, and its destructor undoes what its
 * constructor did.
 */
#include "support/test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tunox::test {

namespace {

// Must be called while errno still holds the failure of the call it reports.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

void WriteFile(const std::string& path, std::string_view bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder, so nothing is created for it.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Fail("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked again after writing, since a failed write shows only in the stream state.
    if (!out) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

void MakeDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw std::runtime_error("cannot create " + path + ": " + error.message());
}

void SetModificationTime(const std::string& path, std::time_t seconds) {
    // Access and modification time get the same whole second; flags 0 follow a symbolic link to
    // its target.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail("utimensat " + path);
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A folder that cannot be opened gives an empty list, like an empty folder.
    if (directory == nullptr) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

std::string TodayYymmdd() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // %y%m%d gives six digits, two each for year, month and day, which fits the 16-byte buffer.
    std::strftime(text, sizeof text, "%y%m%d", &local);
    return text;
}

std::vector<std::pair<std::string, std::string>> FolderContent(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

std::string DatedBackupName() { return TodayYymmdd() + " Backup.sq3"; }

std::string SomeBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    // Each byte is the low eight bits of one draw of an mt19937 seeded with `seed`, so the same
    // size and seed always give the same bytes.
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

bool SetImmutableFlag(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; all other flags are written back as they were read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The errno of a failing open's successor call is kept across close, so the caller still reads
    // the reason of the failure.
    const int error = errno;
    close(fd);
    errno = error;
    return done;
}

ReadOnlyGuard::ReadOnlyGuard(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) {
        error_ = "cannot stat " + path_ + ": " + std::strerror(errno);
        return;
    }
    // Only permission, set-id and sticky bits are kept, for the destructor to restore.
    savedMode_ = info.st_mode & 07777;
    // Root ignores permission bits, so only the immutable flag makes the file unwritable then.
    if (geteuid() == 0) {
        immutable_ = SetImmutableFlag(path_, true);
        ok_ = immutable_;
        if (!ok_) error_ = "cannot set the immutable flag on " + path_ + ": " + std::strerror(errno);
        return;
    }
    // Clears all three write bits: 0644 becomes 0444.
    ok_ = chmod(path_.c_str(), savedMode_ & ~0222u) == 0;
    if (!ok_) error_ = "cannot remove write permission of " + path_ + ": " + std::strerror(errno);
}

ReadOnlyGuard::~ReadOnlyGuard() {
    // Undoes only what the constructor achieved; a guard that failed leaves the file as it is.
    if (immutable_)
        SetImmutableFlag(path_, false);
    else if (ok_)
        chmod(path_.c_str(), savedMode_);
}

}  // namespace tunox::test
