#pragma once
#include "app/options.h"

namespace tunox {

// Sets BackupFileName (option b or the dated default) and KeepCount
// (option c) and creates the backup folder.
void PrepareBackupFileName(const CommandLine& commandLine);

// Removes an older file of the name BackupFileName, to make room for the
// new backup. Called only while this run holds the backup file's lock.
void RemoveExistingBackupFile();

}  // namespace tunox
