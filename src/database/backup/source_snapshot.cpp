#include "database/backup/source_snapshot.h"

#include <charconv>
#include <set>

#include "dbaccess/connection.h"
#include "dbaccess/driver.h"
#include "util/text.h"

namespace tunox {

namespace {

// Reads "major.minor.patch" at the start of `text` as one number
// (5.6.5 → 50605); -1 when the text does not begin so.
long VersionNumber(std::string_view text) {
    long parts[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return -1;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || parts[i] < 0 || parts[i] > 99) return -1;
        at = next;
    }
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}  // namespace

bool MysqlTakesReadOnlyTransactions(std::string_view serverVersion) {
    constexpr std::string_view kMariaDbPrefix = "5.5.5-";
    bool mariaDb = LowerCaseAscii(serverVersion).find("mariadb") != std::string::npos;
    if (serverVersion.starts_with(kMariaDbPrefix)) {
        serverVersion.remove_prefix(kMariaDbPrefix.size());
        mariaDb = true;
    }
    const long version = VersionNumber(serverVersion);
    if (version < 0) return false;
    return version >= (mariaDb ? 100000 : 50605);
}

std::vector<const char*> SnapshotBeginStatements(TDbType dbType, std::string_view serverVersion) {
    if (dbType == dbtPostgreSQL) return {"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"};
    if (dbType == dbtMySQL)
        // A consistent snapshot needs REPEATABLE READ; the server's default
        // may have been changed, so the level is set for this transaction.
        return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                MysqlTakesReadOnlyTransactions(serverVersion) ? "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"
                                                              : "START TRANSACTION WITH CONSISTENT SNAPSHOT"};
    return {};
}

namespace {
// Whether the dialect's reading runs inside a snapshot of ours.
bool TakesSnapshot(TDbType dbType) { return !SnapshotBeginStatements(dbType, "").empty(); }

// The statement that locks those of `tables` that the PostgreSQL source has
// against TRUNCATE and rewriting ALTERs, which are not MVCC-safe: a table
// rewritten after the snapshot reads as empty in it. ACCESS SHARE, as the
// copy's own SELECT takes it, lets ordinary writes go on; a rewrite waits
// for the end of the run. Names are written as the copy's SELECT writes
// them, unqualified, so that each lock falls on the table read: the one
// that the search path finds. Empty when none exists.
std::string PostgresLockStatement(TZQuery& sourceQuery, const TStringList& tables) {
    std::set<std::string> present;
    {
        TZReadOnlyQuery catalogue(sourceQuery.Connection());
        SetFirstLine(catalogue,
                     "SELECT relname FROM pg_class WHERE relkind IN ('r', 'p') AND pg_table_is_visible(oid)");
        for (catalogue.Open(); !catalogue.Eof(); catalogue.Next()) present.insert(catalogue.Fields(0).AsString());
    }
    std::string names;
    for (int i = 0; i < tables.Count(); ++i) {
        const std::string name = LowerCaseAscii(tables[i]);
        if (present.count(name) != 0) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
    return names.empty() ? std::string() : "LOCK TABLE " + names + " IN ACCESS SHARE MODE";
}
}  // namespace

void BeginSourceSnapshot(TZQuery& sourceQuery, TDbType dbType, const TStringList& tables) {
    const std::string version =
        sourceQuery.Connection() != nullptr ? sourceQuery.Connection()->ServerVersion() : std::string();
    // Found before the transaction: a catalogue query would take its snapshot.
    const std::string lock = dbType == dbtPostgreSQL ? PostgresLockStatement(sourceQuery, tables) : std::string();
    for (const char* statement : SnapshotBeginStatements(dbType, version)) Exec(sourceQuery, statement);
    // Before any statement takes the snapshot. A lock that cannot be had
    // within the driver's lock limit fails the run with the server's reason.
    if (!lock.empty()) Exec(sourceQuery, lock);
}

void EndSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (TakesSnapshot(dbType)) Exec(sourceQuery, "COMMIT");
}

void AbandonSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (TakesSnapshot(dbType)) Exec(sourceQuery, "ROLLBACK");
}

}  // namespace tunox
