#pragma once
// What the tests of the program under faults put in place and read back:
// a folder the program cannot write, files and their content.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_directory.h"
#include "support/program_run.h"

namespace tunox::fault_test {

namespace fs = std::filesystem;

// These tests run the program with the shared helpers, standard error
// interleaved with standard output (Interleaved()).
using test::Interleaved;
using test::ProgramDir;
using test::ProgramRun;
using test::RunOptions;
using test::RunProgram;
using test::RunResult;

// Makes a folder unwritable for the program: the immutable attribute when
// the tests run as root and the file system has it, else mode 0555 (and,
// as root, the program run as the unprivileged user nobody). Undone when
// destroyed. Unlike test::ReadOnlyGuard, which fails where the immutable
// attribute is missing, this falls back to another user, so that the fault
// is felt on every file system.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // The options with which the program must be run to feel the fault.
    const test::RunOptions& Options() const { return options_; }
    // How the folder was made unwritable, for the test's log.
    const std::string& How() const { return how_; }

private:
    bool SetImmutable(bool on);

    std::string folder_;
    test::RunOptions options_;
    std::string how_;
    bool immutable_ = false;
};

// Small file helpers. Unlike test::ReadFile, this ReadFile throws when the
// file cannot be read: these tests read only what the program must have left.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// Names and contents of the regular files in `folder`, sorted by name.
std::vector<std::pair<std::string, std::string>> FolderContent(const std::string& folder);
// "yymmdd Backup.sq3" for today.
std::string DatedBackupName();
// A deterministic block of bytes of the given size, distinct per `seed`.
std::string SomeBytes(std::size_t size, unsigned seed);

}  // namespace tunox::fault_test
