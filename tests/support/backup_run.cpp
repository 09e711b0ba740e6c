/*
 * Runs the built program for a backup the way a user would and checks what every run must share:
 * nothing on standard error and, when a password is given, no trace of it in standard output.
 * TimedOutBackup builds on RunBackup, also timing the run and checking the exit status and an
 * empty target folder; BackupRunLines builds the expected output lines and BackupLeftBehind looks
 * for leftovers.
 */
#include "support/backup_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "util/directories.h"

namespace tunox::test {

RunResult RunBackup(const std::string& ini, const std::string& backup, const std::vector<std::string>& extra,
                    const std::string& password) {
    std::vector<std::string> arguments{"-i", ini, "-b", backup};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    RunResult result = RunProgram(BuiltProgram(), arguments);
    EXPECT_EQ(result.err, "");
    if (!password.empty()) {
        EXPECT_EQ(result.out.find(password), std::string::npos) << result.out;
    }
    return result;
}

std::vector<std::string> BackupRunLines(const std::string& ini, const std::string& backup,
                                        const std::vector<std::string>& lines) {
    std::vector<std::string> expected{"Use INI file: " + ini, "AutoBackup: " + backup};
    expected.insert(expected.end(), lines.begin(), lines.end());
    expected.push_back("AutoBackup finish.");
    return expected;
}

// Either file alone counts as left behind.
bool BackupLeftBehind(const std::string& backup) { return FileExists(backup) || FileExists(backup + "-journal"); }

RunResult TimedOutBackup(const std::string& ini, const std::string& folder, const std::string& password,
                         int limitSeconds, std::chrono::seconds slack) {
    const auto start = std::chrono::steady_clock::now();
    RunResult result = RunBackup(ini, folder + "/backup.sq3", {}, password);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound allows finishing up to 100 ms under the limit; the upper bound is the limit
    // plus the caller's slack.
    EXPECT_GE(took, std::chrono::seconds(limitSeconds) - std::chrono::milliseconds(100)) << result.out;
    EXPECT_LT(took, std::chrono::seconds(limitSeconds) + slack) << result.out;
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no backup file, no temporary file, no lock is left";
    return result;
}

}  // namespace tunox::test
