#pragma once
// The rotation of the backup folder: before a new backup is written, empty
// "*.sq3" files are removed and the oldest ones beyond KeepCount deleted.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace tunox {

// One "*.sq3" file of the backup folder, as the listing found it.
class TFileM {
public:
    TFileM(std::string name, const struct stat& info);

    std::string Name;  // without its folder
    // Last modification, an instant in whole seconds (the seconds of
    // `stat`'s modification time): local wall-clock times repeat an hour
    // each autumn and cannot be compared.
    std::chrono::sys_seconds Time;
    std::int64_t Size;  // bytes
    // What the file is, to tell whether the name still leads to it when it
    // is deleted: device, inode and exact modification time.
    dev_t Device;
    ino_t Inode;
    timespec Modified;
};

// Keeps the folder of BackupFileName to KeepCount older "*.sq3" files:
// files of size 0 go first and do not count; then the oldest file, as long
// as more than KeepCount remain and it is older than now. A file that may
// not be written ends the pass with "W: Cannot delete "ReadOnly" file: ".
// With Verbose each deletion is reported. The file of an SQLite source is
// never part of the rotation. A file is deleted only while this run holds
// its backup file lock (or the folder has no room for the lock file, when
// no run can be writing it) and while its name still leads to the file that
// was listed: one that another run is writing, or has replaced since the
// listing, stays. SQLite's companions of a deleted file go with it. Raises
// EInterrupted, deleting nothing more, once the run has been interrupted.
void DeleteOldBackups();

}  // namespace tunox
