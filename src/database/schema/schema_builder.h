#pragma once
// Builds the application's whole schema in the database of a query's
// connection, in the SQL dialect that a TDbType names: the tables with their
// indexes, for PostgreSQL the function "IF", the foreign keys and last the
// schema-version row in param.
//
// Nothing is caught: a statement that fails ends the build with the access
// layer's exception, and what was made before it stays unless the caller's
// transaction undoes it. No transaction is begun or ended here.

#include "database/db_types.h"
#include "database/schema/deferred_indexes.h"
#include "dbaccess/query.h"

namespace tunox {

// Runs the statement held in the query's SQL; it returns no rows.
void ExecQuery(TZQuery& query);

// Makes every table (mp3 only when HasMp3Table is set), the PostgreSQL
// function, the foreign keys and the version row (param, ParNr 1). Leaves
// the query open on the posted version row. With `deferred`, the tables'
// indexes are held there instead, for the caller to make later (after
// filling the tables); without it they are made with their tables.
void CreateTables(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);

}  // namespace tunox
