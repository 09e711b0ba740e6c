#pragma once
// What the tests of the program under faults share: a folder the program
// cannot write, and the shared helpers by their short names.

#include <filesystem>
#include <string>

#include "support/program_directory.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace tunox::fault_test {

namespace fs = std::filesystem;

// These tests run the program with standard error interleaved with its
// standard output (Interleaved()), from a program directory of their own.
using test::DatedBackupName;
using test::FolderContent;
using test::Interleaved;
using test::ProgramDir;
using test::ProgramRun;
using test::ReadFile;
using test::RunOptions;
using test::RunProgram;
using test::RunResult;
using test::SomeBytes;
using test::WriteFile;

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
    const RunOptions& Options() const { return options_; }
    // How the folder was made unwritable, for the test's log.
    const std::string& How() const { return how_; }

private:
    std::string folder_;
    RunOptions options_;
    std::string how_;
    bool immutable_ = false;
};

}  // namespace tunox::fault_test
