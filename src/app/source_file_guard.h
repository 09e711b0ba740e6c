#pragma once
#include <string>

namespace tunox {

// Whether `path` names the very file (same device and inode, so also
// through a link) that an SQLite source's Database names. The rotation
// passes that file over, and the SQLite copy refuses a backup name that
// leads to it, so that neither deletes or overwrites the source.
bool IsSourceDatabaseFile(const std::string& path);

}  // namespace tunox
