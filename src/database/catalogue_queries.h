#pragma once
// Questions about the schema of a database, each asked on a temporary
// read-only query of its own over the connection of the query passed in, so
// that query and its statement stay untouched. Server errors pass to the
// caller as EDatabaseError.

#include <string>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// True when the dialect's catalogue lists a table of that name (SQLite,
// MySQL and PostgreSQL compare with LIKE, so "_" and "%" are wildcards).
// On PostgreSQL that is a table that the name, unqualified, reads through
// the session's search path. A DbType outside 0 to 7 sends nothing and
// gives false.
bool TableExists(TZQuery& query, const std::string& name, TDbType dbType);

// True when the table exists and its result has a column of that name,
// letter case ignored. Reads no row.
bool FieldExists(TZQuery& query, const std::string& table, const std::string& field, TDbType dbType);

// Appends the line "LIMIT 1 OFFSET 0" to the query's SQL, except for
// Firebird and the MS family, which do not know it.
void AddLimitClause(TZQuery& query, TDbType dbType);
// The same as AddLimitClause.
void AddLimitClause2(TZQuery& query, TDbType dbType);

}  // namespace tunox
