#pragma once
// The application object: one run of the backup, from the option check to
// "AutoBackup finish.". Everything it reports goes to standard output.

#include <string>
#include <vector>

#include "app/options.h"
#include "database/backup/backup_engine.h"

namespace tunox {

// The process exit status. The lines printed are the same either way; the
// status lets a scheduler tell a failed backup from a good one.
enum ExitStatus : int {
    ExitSuccess = 0,      // backup complete (also when what follows it fails), or help shown
    ExitFailure = 1,      // no complete backup was made
    ExitOptionError = 2,  // the command line was not accepted
};

class TTunoxBackup {
public:
    explicit TTunoxBackup(std::vector<std::string> arguments);

    // The run loop: DoRun once, with an escaped exception reported.
    ExitStatus Run();

private:
    ExitStatus DoRun();

    CommandLine commandLine_;
    BackupProgress progress_;  // of a server backup, for the report of a failure
};

}  // namespace tunox
