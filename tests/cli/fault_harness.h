#pragma once
// Running the built program under faults: a throwaway program directory
// (the program directory decides the INI search and the default backup
// folder), a child process whose output is read line by line as it comes,
// so that a test can act at a known point of the run, and limits or another
// user for the child.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tunox::fault_test {

namespace fs = std::filesystem;

// A directory with its own copy of the program; removed with its content.
class ProgramDirectory {
public:
    ProgramDirectory();
    ~ProgramDirectory();
    ProgramDirectory(const ProgramDirectory&) = delete;
    ProgramDirectory& operator=(const ProgramDirectory&) = delete;

    const fs::path& Path() const { return path_; }
    std::string Exe() const { return (path_ / "TunoxBackup").string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

struct RunOptions {
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
    std::optional<uid_t> user;            // run as this user (and its group `group`)
    gid_t group = 0;
    std::vector<std::string> extraEnvironment;  // "NAME=VALUE", added to the test's own
    std::string workingDirectory;               // empty: the test's own
};

struct RunResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    int signal = 0;       // the signal that ended it, if any
    std::string output;   // standard output and standard error, interleaved
};

// A started run. The destructor kills and reaps a run that is still going.
class ProgramRun {
public:
    ProgramRun(const std::string& exe, const std::vector<std::string>& arguments, const RunOptions& options = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    // Reads output until a line equal to `line` (or, with `prefix`, beginning
    // with it) has come; false when the run ends or the time is up first.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout, bool prefix = false);
    void Signal(int signal) const;
    // Waits for the end and returns everything the run wrote.
    RunResult Wait();

private:
    // Reads what is there, waiting up to `timeout`; false at the end of output.
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
    std::size_t scanned_ = 0;  // output_ before this has been looked at by WaitForLine
    bool reaped_ = false;
    int status_ = 0;
};

inline RunResult RunToEnd(const std::string& exe, const std::vector<std::string>& arguments,
                          const RunOptions& options = {}) {
    return ProgramRun(exe, arguments, options).Wait();
}

// Makes a folder unwritable for the program: the immutable attribute when
// the tests run as root and the file system has it, else mode 0555 (and,
// as root, the program run as the unprivileged user nobody). Undone when
// destroyed.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // The options with which the program must be run to feel the fault.
    const RunOptions& Options() const { return options_; }
    // How the folder was made unwritable, for the test's log.
    const std::string& How() const { return how_; }

private:
    bool SetImmutable(bool on);

    std::string folder_;
    RunOptions options_;
    std::string how_;
    bool immutable_ = false;
};

// Small file helpers.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// Names and contents of the regular files in `folder`, sorted by name.
std::vector<std::pair<std::string, std::string>> FolderContent(const std::string& folder);
// "yymmdd Backup.sq3" for today.
std::string DatedBackupName();
// A deterministic block of bytes of the given size, distinct per `seed`.
std::string SomeBytes(std::size_t size, unsigned seed);

}  // namespace tunox::fault_test
