#pragma once
// A throwaway program directory: the program directory decides the INI
// search and the default backup folder, so each test gets one of its own
// with the program linked into it and a HOME folder of its own.

#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"
#include "support/temp_directory.h"

namespace tunox::test {

// "<temp>/<folderName>" holding the built program (hard-linked, or copied
// where a link is not possible) under `exeName`, with an empty home folder
// "<temp>/home" for the runs.
class ProgramDir {
public:
    explicit ProgramDir(std::string exeName = "TunoxBackup", std::string_view folderName = "prog");

    const std::string& dir() const { return dir_; }
    const std::string& home() const { return home_; }
    const std::string& exe() const { return exe_; }
    const std::string& root() const { return temp_.Path(); }
    // dir() + "/" + name
    std::string Path(std::string_view name) const;

    // Runs the program from the program directory (unless the options say
    // otherwise) with HOME at home(); a sanitizer report on standard error
    // fails the test.
    RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;

private:
    TempDirectory temp_{"tunox-cli-"};
    std::string dir_;
    std::string home_;
    std::string exe_;
};

}  // namespace tunox::test
