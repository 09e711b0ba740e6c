#pragma once
// A backup run of the built program as a user starts it against a source:
// "-i <ini> -b <backup>", and what every such run must share.

#include <string>
#include <vector>

#include "support/program_run.h"

namespace tunox::test {

// Runs the built program with "-i ini -b backup" and `extra`; fails the
// test when it writes anything to standard error or shows `password`
// (when not empty) in its output.
RunResult RunBackup(const std::string& ini, const std::string& backup, const std::vector<std::string>& extra,
                    const std::string& password);

// Standard output of a run that stops in the backup engine with `lines`.
std::vector<std::string> BackupRunLines(const std::string& ini, const std::string& backup,
                                        const std::vector<std::string>& lines);

// Whether a backup file, or its journal, is there.
bool BackupLeftBehind(const std::string& backup);

}  // namespace tunox::test
