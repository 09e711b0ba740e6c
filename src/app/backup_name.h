#pragma once
#include "app/options.h"

namespace tunox {

// Sets BackupFileName (option b or the dated default) and KeepCount
// (option c), creates the backup folder and removes a file of that name.
void PrepareBackupFileName(const CommandLine& commandLine);

}  // namespace tunox
