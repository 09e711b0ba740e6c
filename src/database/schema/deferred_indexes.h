#pragma once
// Index calls that a schema build holds back, to be made once their table
// holds its rows.
//
// Filling a table whose indexes exist keeps every index up to date row by
// row; an index made afterwards sorts the rows once and writes its pages
// once. The statements, names and the final schema are the same either way.

#include <string_view>
#include <vector>

#include "database/db_types.h"
#include "database/schema/tables/table_definition.h"
#include "dbaccess/query.h"

namespace tunox {

class DeferredIndexes {
public:
    // Notes that the indexes of `table` are still to be made, in `dbType`.
    void Hold(const TableDefinition& table, TDbType dbType);
    // Makes the held-back indexes of the table named `table` (letter case
    // ignored) through `query`, in the table's order; nothing when none
    // are held for it.
    void CreateFor(TZQuery& query, std::string_view table);
    // Makes every index still held back, table by table in the order held.
    void CreateRemaining(TZQuery& query);
    bool Empty() const { return held_.empty(); }

private:
    struct Held {
        const TableDefinition* table;
        TDbType dbType;
    };
    std::vector<Held> held_;
};

// The index calls of `table`, each a CreateIndex through `query`.
void CreateTableIndexes(TZQuery& query, const TableDefinition& table, TDbType dbType);

}  // namespace tunox
