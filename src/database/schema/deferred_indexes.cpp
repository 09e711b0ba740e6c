/*
 * Keeps pointers to table definitions together with their dialect, and makes their indexes on
 * request, either for one table or for all that remain. Each entry is removed before its indexes
 * are made, so it runs at most once. The definitions are not copied, so they must outlive the
 * holder.
 */
#include "database/schema/deferred_indexes.h"

#include <string>

#include "database/schema/index_creation.h"
#include "util/text.h"

namespace tunox {

void CreateTableIndexes(TZQuery& query, const TableDefinition& table, TDbType dbType) {
    const std::string name(table.Name);
    for (const IndexCall& index : table.Indexes)
        CreateIndex(query, name, std::string(index.Columns), dbType, index.Unique);
}

void DeferredIndexes::Hold(const TableDefinition& table, TDbType dbType) { held_.push_back({&table, dbType}); }

void DeferredIndexes::CreateFor(TZQuery& query, std::string_view table) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (!SameText(it->table->Name, table)) continue;
        // Copied first, because erase invalidates the iterator.
        const Held held = *it;
        // Taken off the list first: a failure is not retried by CreateRemaining.
        held_.erase(it);
        CreateTableIndexes(query, *held.table, held.dbType);
        return;
    }
}

void DeferredIndexes::CreateRemaining(TZQuery& query) {
    while (!held_.empty()) {
        const Held held = held_.front();
        held_.erase(held_.begin());
        CreateTableIndexes(query, *held.table, held.dbType);
    }
}

}  // namespace tunox
