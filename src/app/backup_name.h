#pragma once
#include "app/options.h"

namespace tunox {

// Sets BackupFileName (option b or the dated default) and KeepCount
// (option c) and creates the backup folder.
void PrepareBackupFileName(const CommandLine& commandLine);

// An older file of the name BackupFileName is not removed here: the
// complete new backup replaces it (see TemporaryBackupFile).

}  // namespace tunox
