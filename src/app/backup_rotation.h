#pragma once

namespace tunox {

// Keeps the backup folder to KeepCount older "*.sq3" files.
void DeleteOldBackups();

}  // namespace tunox
