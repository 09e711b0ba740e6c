#pragma once
// The foreign keys of the application schema: a fixed list, and one key to
// foto for every catalogue table (but foto) that has a Foto_ID column.

#include <span>
#include <string_view>

#include "database/db_types.h"
#include "database/schema/foreign_key_creation.h"
#include "dbaccess/query.h"

namespace tunox {

struct ForeignKeyEntry {
    std::string_view Table;
    std::string_view Column;
    std::string_view RefTable;  // the key refers to its column ID
    TDbForeignKey OnUpdate;
    TDbForeignKey OnDelete;
};

// The 93 fixed keys, in the order in which they are made.
std::span<const ForeignKeyEntry> FixedForeignKeys();

// Makes the fixed keys unguarded, then walks TableList (when it exists) and
// gives each table that has Foto_ID a key to foto (ON UPDATE RESTRICT, ON
// DELETE SET NULL). Nothing is caught.
void CreateForeignKeys(TZQuery& query, TDbType dbType);

}  // namespace tunox
