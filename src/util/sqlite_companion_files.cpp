/*
 * Deletes a database file's journal, log and log-index companions by name, ignoring any unlink
 * failure.
 */
#include "util/sqlite_companion_files.h"

#include <unistd.h>

namespace tunox {

void RemoveSqliteCompanions(const std::string& databaseFile) {
    for (const std::string_view suffix : kSqliteCompanionSuffixes) unlink((databaseFile + std::string(suffix)).c_str());
}

}  // namespace tunox
