#pragma once
// The rotation of the backup folder: before a new backup is written, empty
// "*.sq3" files are removed and the oldest ones beyond KeepCount deleted.

#include <cstdint>
#include <string>

namespace tunox {

// One "*.sq3" file of the backup folder.
class TFileM {
public:
    TFileM(std::string name, double time, std::int64_t size) : Name(std::move(name)), Time(time), Size(size) {}

    std::string Name;   // without its folder
    double Time;        // last modification, local date-time number
    std::int64_t Size;  // bytes
};

// Keeps the folder of BackupFileName to KeepCount older "*.sq3" files:
// files of size 0 go first and do not count; then the oldest file, as long
// as more than KeepCount remain and it is older than now. A file that may
// not be written ends the pass with "W: Cannot delete "ReadOnly" file: ".
// With Verbose each deletion is reported. The file of an SQLite source is
// never part of the rotation, nor is a file that another run is still
// writing (its backup file lock is held).
void DeleteOldBackups();

}  // namespace tunox
