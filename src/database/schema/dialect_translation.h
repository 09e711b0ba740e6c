#pragma once
// Rewrites a table's generic CREATE TABLE text, held as lines of a query's
// SQL, into the form that an SQL dialect accepts, line by line and in place.

#include <string>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// Rewrites the query's SQL for `dbType` and answers whether the caller is to
// run it and make the table's indexes. SQLite, Firebird and codes outside 0
// to 7 keep the text as it is. MySQL raises Exception when the last line is
// not ");". PostgreSQL asks the server (on this same query) whether `table`
// exists in any schema, and answers false when it does; the lines are
// rewritten all the same. The MS family puts the existence test into the
// statement itself.
bool ConvertCreateSQL(TZQuery& query, const std::string& table, TDbType dbType);

}  // namespace tunox
