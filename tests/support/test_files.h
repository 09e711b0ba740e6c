#pragma once
// Small file helpers for the tests that run the built program: what they
// put in place before a run and what they read after it.

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunox::test {

// Writes a file, with the folders it needs.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);  // throws when it cannot be read
bool Exists(const std::string& path);
void MakeDirectory(const std::string& path);
// Sets the modification (and access) time of a file, in seconds since the epoch.
void SetModificationTime(const std::string& path, std::time_t seconds);
// The names in a folder, in the order in which the directory lists them,
// without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
// Names and contents of the regular files in `folder`, sorted by name.
std::vector<std::pair<std::string, std::string>> FolderContent(const std::string& folder);
// Today's local date as "yymmdd", the prefix of a dated backup name.
std::string TodayYymmdd();
// "yymmdd Backup.sq3" for today.
std::string DatedBackupName();
// A deterministic block of bytes of the given size, distinct per `seed`.
std::string SomeBytes(std::size_t size, unsigned seed);
// Sets or clears the file system's immutable flag of a file or folder;
// false (with errno) where that is not possible.
bool SetImmutableFlag(const std::string& path, bool on);

// Makes a file or folder unwritable for the program while the object
// lives: as root (whom permission bits do not stop) by the file system's
// immutable flag, otherwise by removing the write permission. ok() tells
// whether that worked; the test should fail when it did not.
class ReadOnlyGuard {
public:
    explicit ReadOnlyGuard(std::string path);
    ~ReadOnlyGuard();
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    bool immutable_ = false;
    unsigned int savedMode_ = 0;
    bool ok_ = false;
    std::string error_;
};

}  // namespace tunox::test
