#include "support/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_files.h"

namespace tunox::test {

ProgramDir::ProgramDir(std::string exeName, std::string_view folderName)
    : dir_(temp_.File(folderName)), home_(temp_.File("home")), exe_(dir_ + "/" + exeName) {
    // Readable for an unprivileged user too, for the runs that need one.
    chmod(temp_.Path().c_str(), 0755);
    MakeDirectory(dir_);
    MakeDirectory(home_);
    if (link(BuiltProgram(), exe_.c_str()) != 0) {
        std::filesystem::copy_file(BuiltProgram(), exe_);
        chmod(exe_.c_str(), 0755);
    }
}

std::string ProgramDir::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

RunResult ProgramDir::Run(const std::vector<std::string>& args, RunOptions options) const {
    if (options.workingDirectory.empty()) options.workingDirectory = dir_;
    bool homeGiven = false;
    for (const auto& [name, value] : options.environment) homeGiven = homeGiven || name == "HOME";
    if (!homeGiven) options.environment.emplace_back("HOME", home_);
    RunResult result = RunProgram(exe_, args, options);
    // The program writes only to standard output; a sanitizer report on
    // standard error is a fault even when the exit status looks expected.
    for (const char* marker : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(result.err.find(marker), std::string::npos) << result.err;
    return result;
}

}  // namespace tunox::test
