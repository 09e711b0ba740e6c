#pragma once
#include <string>

namespace tunox {

// Whether `path` names the very file (same device and inode, so also
// through a link) that an SQLite source's Database names. The backup name
// step, the rotation and the copy never delete or overwrite that file.
bool IsSourceDatabaseFile(const std::string& path);

}  // namespace tunox
