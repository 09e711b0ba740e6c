#pragma once
// A fixed list of index calls for an existing schema. It differs from the
// index calls of the table procedures (no entries for verpackung, recht,
// projektbom and mp3; some that no procedure makes). Nothing in the backup
// calls it.

#include <span>
#include <string_view>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

struct IndexEntry {
    std::string_view Table;
    std::string_view Columns;
    bool Unique;
};

// The 83 entries, table by table, in call order.
std::span<const IndexEntry> AllIndexEntries();

// Calls CreateIndex for each entry, in order.
void CreateAllIndexes(TZQuery& query, TDbType dbType);

}  // namespace tunox
