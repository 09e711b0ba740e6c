#pragma once
// A read-only snapshot of the source for the table copy, so that a backup
// taken while the application writes holds one consistent state of the
// source (as pg_dump and mysqldump --single-transaction give).

#include <vector>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// The statements that open the snapshot in the source dialect, in order;
// none for a dialect that takes no snapshot here (the MS family reads
// under the server's default isolation).
std::vector<const char*> SnapshotBeginStatements(TDbType dbType);

// Opens the snapshot through `sourceQuery` (closed before and after).
void BeginSourceSnapshot(TZQuery& sourceQuery, TDbType dbType);
// Ends the snapshot opened by BeginSourceSnapshot; nothing when none was.
void EndSourceSnapshot(TZQuery& sourceQuery, TDbType dbType);
// Rolls back a snapshot that a failure left open; harmless when none is.
void AbandonSourceSnapshot(TZQuery& sourceQuery, TDbType dbType);

}  // namespace tunox
