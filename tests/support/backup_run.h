#pragma once
// A backup run of the built program as a user starts it against a source:
// "-i <ini> -b <backup>", and what every such run must share.

#include <chrono>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace tunox::test {

// Runs the built program with "-i ini -b backup" and `extra`; fails the
// test when it writes anything to standard error or shows `password`
// (when not empty) in its output.
RunResult RunBackup(const std::string& ini, const std::string& backup, const std::vector<std::string>& extra,
                    const std::string& password);

// A backup run into `folder` that must fail on a time limit of
// `limitSeconds`: it takes at least the limit and less than the limit plus
// `slack`, exits with 1 and leaves the folder empty (no backup, no
// temporary file, no lock).
RunResult TimedOutBackup(const std::string& ini, const std::string& folder, const std::string& password,
                         int limitSeconds, std::chrono::seconds slack);

// Standard output of a run that stops in the backup engine with `lines`.
std::vector<std::string> BackupRunLines(const std::string& ini, const std::string& backup,
                                        const std::vector<std::string>& lines);

// Whether a backup file, or its journal, is there.
bool BackupLeftBehind(const std::string& backup);

}  // namespace tunox::test
