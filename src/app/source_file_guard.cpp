/*
 * Compares files by identity rather than by name, using stat, which follows symbolic links.
 */
#include "app/source_file_guard.h"

#include <sys/stat.h>

#include "database/module_state.h"
#include "util/file_descriptor.h"

namespace tunox {

bool IsSourceDatabaseFile(const std::string& path) {
    if (SourceDbType != dbtSQLite || !SourceConnection) return false;
    struct stat source {};
    struct stat other {};
    // A path that does not exist yet, such as a new backup name, never counts as the source.
    if (stat(SourceConnection->Database.c_str(), &source) != 0 || stat(path.c_str(), &other) != 0) return false;
    return SameFile(source, other);
}

}  // namespace tunox
