#pragma once
// Helpers for tests that run the built program as a process. The program
// directory decides the INI search and the default backup folder, so each
// test gets a throwaway one with the program linked into it and a HOME
// folder of its own.

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunox::test {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "tunox-cli-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);  // empty when it cannot be read
bool Exists(const std::string& path);
void MakeDirectory(const std::string& path);
// Sets the modification (and access) time of a file, in seconds since the epoch.
void SetModificationTime(const std::string& path, std::time_t seconds);
// The names in a folder, in the order in which the directory lists them,
// without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
// Today's local date as "yymmdd", the prefix of a dated backup name.
std::string TodayYymmdd();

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
    bool SetImmutable(bool on);
    std::string path_;
    bool immutable_ = false;
    unsigned int savedMode_ = 0;
    bool ok_ = false;
    std::string error_;
};

struct RunOptions {
    // Default: the program directory.
    std::string workingDirectory;
    // Variables added to (or replacing those of) the test's own environment;
    // HOME is already the program directory's home folder.
    std::vector<std::pair<std::string, std::string>> environment;
    // Run as the unprivileged user "nobody" (only possible as root).
    bool asNobody = false;
    // A limit on the size of files the program writes, in bytes (< 0: none).
    long long fileSizeLimit = -1;
};

struct RunResult {
    int exitStatus = -1;  // 128 + signal number when killed by a signal
    std::string out;
    std::string err;
    std::vector<std::string> Lines() const;  // `out` split at line feeds
};

// Runs `exe` with `args`; stdout and stderr are captured.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options);

// A throwaway program directory "<temp>/prog" holding the built program
// (hard-linked, or copied where a link is not possible) under `exeName`,
// with an empty home folder "<temp>/home" for the runs.
class ProgramDir {
public:
    explicit ProgramDir(std::string exeName = "TunoxBackup");

    const std::string& dir() const { return dir_; }
    const std::string& home() const { return home_; }
    const std::string& exe() const { return exe_; }
    const std::string& root() const { return temp_.path(); }
    // dir() + "/" + name
    std::string Path(std::string_view name) const;

    // Runs the program from the program directory (unless the options say
    // otherwise) with HOME at home(); a sanitizer report on standard error
    // fails the test.
    RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;

private:
    TempDir temp_;
    std::string dir_;
    std::string home_;
    std::string exe_;
};

}  // namespace tunox::test
