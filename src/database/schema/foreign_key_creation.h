#pragma once
// Adds one foreign-key constraint to an existing table in the form of an SQL
// dialect, after turning the value 0 in the referencing column into NULL.

#include <string>
#include <vector>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// The referential action of one side of a key; the ordinals are fixed.
enum TDbForeignKey : int {
    dbfkNone = 0,
    dbfkNoAction = 1,
    dbfkRestrict = 2,
    dbfkSetNull = 3,
    dbfkSetDefault = 4,
    dbfkCascade = 5,
};

// The SQL words of the action ("CASCADE", ...); empty for dbfkNone and for
// any ordinal outside 1 to 5.
std::string ForeignKeyActionName(TDbForeignKey action);
// " OnUpdate=" / " OnDelete=" followed by the action's SQL words, or empty
// when those are empty.
std::string OnUpdateText(TDbForeignKey action);
std::string OnDeleteText(TDbForeignKey action);

// The constraint's name: table "_" column "_fkey", both unchanged.
std::string ForeignKeyName(const std::string& table, const std::string& column);

// The statement that adds the key: MySQL's ALTER TABLE with back-quoted
// names, PostgreSQL's code block that tests for the key itself, the MS
// family's ALTER TABLE with "IF NOT EXISTS"; no lines for any other code.
// A clause line is left out for dbfkNone.
std::vector<std::string> ForeignKeyStatement(const std::string& table, const std::string& column,
                                             const std::string& refTable, const std::string& refColumn,
                                             TDbForeignKey onUpdate, TDbForeignKey onDelete, TDbType dbType);

// Runs "UPDATE table SET column= NULL WHERE column=0" in every dialect, then
// ForeignKeyStatement, in MySQL only when no key of that name exists in
// the current database; SQLite, Firebird and other codes get the UPDATE only.
// Runs in the caller's transaction; a failing statement raises.
void CreateForeignKey(TZQuery& query, const std::string& table, const std::string& column, const std::string& refTable,
                      const std::string& refColumn, TDbForeignKey onUpdate, TDbForeignKey onDelete, TDbType dbType);

}  // namespace tunox
