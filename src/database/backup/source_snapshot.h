#pragma once
// A read-only snapshot of the source for the table copy, so that a backup
// taken while the application writes holds one consistent state of the
// source (as pg_dump and mysqldump --single-transaction give).

#include <string_view>
#include <vector>

#include "database/db_types.h"
#include "dbaccess/query.h"
#include "util/string_list.h"

namespace tunox {

// Whether a MySQL or MariaDB server that announces itself with
// `serverVersion` ("8.0.36", "10.11.6-MariaDB-0+deb12u1", or with the
// "5.5.5-" that MariaDB 10 and later put in front for old clients) takes
// "READ ONLY" in START TRANSACTION: MySQL from 5.6.5, MariaDB from 10.0.
// A text that names no version: no.
bool MysqlTakesReadOnlyTransactions(std::string_view serverVersion);

// The statements that open the snapshot in the source dialect, in order;
// none for a dialect that takes no snapshot here (the MS family reads
// under the server's default isolation). For MySQL they depend on the
// server's version text (above); older servers get a snapshot that is
// consistent but not marked read-only.
std::vector<const char*> SnapshotBeginStatements(TDbType dbType, std::string_view serverVersion);

// Opens the snapshot through `sourceQuery` (closed before and after). On
// PostgreSQL it first locks each of `tables` that the source has (ACCESS
// SHARE), so that no TRUNCATE or rewriting ALTER can empty a table under
// the snapshot: those wait for the end of the run. MySQL and MariaDB need
// no lock: there such a statement fails the run's next read of the table
// (error 1412, the table's definition changed).
void BeginSourceSnapshot(TZQuery& sourceQuery, TDbType dbType, const TStringList& tables);
// Ends the snapshot opened by BeginSourceSnapshot; nothing when none was.
void EndSourceSnapshot(TZQuery& sourceQuery, TDbType dbType);
// Rolls back a snapshot that a failure left open; harmless when none is.
void AbandonSourceSnapshot(TZQuery& sourceQuery, TDbType dbType);

}  // namespace tunox
