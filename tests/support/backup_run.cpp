#include "support/backup_run.h"

#include <gtest/gtest.h>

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

bool BackupLeftBehind(const std::string& backup) { return FileExists(backup) || FileExists(backup + "-journal"); }

}  // namespace tunox::test
