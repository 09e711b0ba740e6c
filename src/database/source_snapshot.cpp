#include "database/source_snapshot.h"

namespace tunox {

std::vector<const char*> SnapshotBeginStatements(TDbType dbType) {
    if (dbType == dbtPostgreSQL) return {"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"};
    if (dbType == dbtMySQL)
        // A consistent snapshot needs REPEATABLE READ; the server's default
        // may have been changed, so the level is set for this transaction.
        return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"};
    return {};
}

namespace {
void Execute(TZQuery& query, const char* statement) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.ExecSQL();
}
}  // namespace

void BeginSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    for (const char* statement : SnapshotBeginStatements(dbType)) Execute(sourceQuery, statement);
}

void EndSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (!SnapshotBeginStatements(dbType).empty()) Execute(sourceQuery, "COMMIT");
}

void AbandonSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (!SnapshotBeginStatements(dbType).empty()) Execute(sourceQuery, "ROLLBACK");
}

}  // namespace tunox
