#pragma once
// The application's tables as data: each table's generic CREATE TABLE text,
// line by line exactly as the schema builder sends it for SQLite, and the
// index calls that follow it.

#include <span>
#include <string_view>

namespace tunox {

struct IndexCall {
    std::string_view Columns;  // the column text passed to CreateIndex, e.g. "ID_ID,Bezeichnung"
    bool Unique;
};

struct TableDefinition {
    std::string_view Name;                    // as the catalogue spells it
    std::span<const std::string_view> Lines;  // "CREATE TABLE IF NOT EXISTS name (", ..., ");"
    std::span<const IndexCall> Indexes;       // in call order
};

}  // namespace tunox
