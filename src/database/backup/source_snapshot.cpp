#include "database/backup/source_snapshot.h"

#include <charconv>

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
}  // namespace

void BeginSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    const std::string version =
        sourceQuery.Connection() != nullptr ? sourceQuery.Connection()->ServerVersion() : std::string();
    for (const char* statement : SnapshotBeginStatements(dbType, version)) Exec(sourceQuery, statement);
}

void EndSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (TakesSnapshot(dbType)) Exec(sourceQuery, "COMMIT");
}

void AbandonSourceSnapshot(TZQuery& sourceQuery, TDbType dbType) {
    if (TakesSnapshot(dbType)) Exec(sourceQuery, "ROLLBACK");
}

}  // namespace tunox
