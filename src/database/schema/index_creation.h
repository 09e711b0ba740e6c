#pragma once
// Makes one index on one or more columns of a table, in the form of an SQL
// dialect, and only when every named column exists.

#include <string>
#include <vector>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// The index's name: table, "_", the column names joined by "_", "_IX"
// (adr with "ID_ID,Bezeichnung" gives adr_ID_ID_Bezeichnung_IX).
std::string IndexName(const std::string& table, const std::string& fields);

// The CREATE INDEX statement in `dbType`'s form (blanks in `fields` are
// ignored): SQLite with "IF NOT EXISTS", MySQL and PostgreSQL plain, the MS
// family with every name quoted; no lines for Firebird and unknown codes.
std::vector<std::string> CreateIndexStatement(const std::string& table, const std::string& fields, TDbType dbType,
                                              bool unique);
// The MS family's drop of an index of the same name; :Name1 is the index name.
std::string MsDropIndexLine(const std::string& table, const std::string& indexName);

// `fields` is one column name or several separated by commas; blanks in it
// are ignored. A column that the table lacks (or a missing table) ends the
// call quietly. SQLite creates "IF NOT EXISTS"; MySQL and PostgreSQL ask the
// server first and create only what they do not find; the MS family drops
// an index of the same name and makes it anew; Firebird and codes outside 0
// to 7 make nothing. A failing statement raises the access layer's error.
void CreateIndex(TZQuery& query, const std::string& table, const std::string& fields, TDbType dbType, bool unique);

}  // namespace tunox
