#pragma once
// SQLite keeps its rollback journal "<file>-journal", and in WAL mode its
// log "<file>-wal" and the log's index "<file>-shm", beside a database file,
// and finds them by name: whoever opens "<file>" next rolls a journal left
// by a crashed writer back into it, or reads a log's frames as its pages.
// They belong to the file they were made beside, so they go when that file
// goes or is replaced; left behind, they would be applied to whatever file
// takes the name next.

#include <string>
#include <string_view>

namespace tunox {

inline constexpr std::string_view kSqliteCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// Removes the companions of the database file `databaseFile` by name (an
// entry at a companion's name is removed itself, never what a link there
// leads to). One that is not there or cannot be removed is passed over.
void RemoveSqliteCompanions(const std::string& databaseFile);

}  // namespace tunox
