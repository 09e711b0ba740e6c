// A PostgreSQL database whose defaults change how the server writes values
// (ALTER DATABASE ... SET): the backup the built program makes of it holds
// the same values as with the server's own defaults.

#include <gtest/gtest.h>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/scoped_env.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

// Backs `database` up into `dir` through the built program; the backup's
// path, or empty (the test failed) when the run did not exit 0.
std::string BackUp(const ScratchDatabase& database, const ServerAccess& access, const TempDirectory& dir) {
    const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
    database.WriteIniFile(ini);
    const RunResult result = RunBackup(ini, backup, {}, access.password);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    return result.exitStatus == 0 ? backup : std::string();
}

TEST(PostgresSessionSettings, DatabaseDefaultsForValueFormsLeaveTheBackupAsItWas) {
    const ServerAccess access = ServerFromEnvironment(Server::PostgreSQL);
    const std::vector<std::vector<std::string>> cases = {
        {"datestyle = 'German'"},
        {"datestyle = 'SQL, DMY'"},
        {"datestyle = 'Postgres, MDY'"},
        {"intervalstyle = 'sql_standard'", "extra_float_digits = 0", "bytea_output = 'escape'",
         "standard_conforming_strings = off"},
    };
    for (const auto& settings : cases) {
        SCOPED_TRACE(settings.front());
        const ScratchDatabase database(access, "settings");
        auto connection = database.Connect();
        BuildSourceSchema(*connection, Server::PostgreSQL, false);
        const std::vector<TableRows> tables = FillSource(*connection, Server::PostgreSQL, false);
        TZQuery query(connection.get());
        // A column that is not read in binary: historie arrives as text,
        // every other table in binary.
        Exec(query, "ALTER TABLE historie ADD COLUMN extra numeric");
        for (const std::string& setting : settings)
            Exec(query, "ALTER DATABASE " + database.Name() + " SET " + setting);

        TempDirectory dir;
        const std::string backup = BackUp(database, access, dir);
        if (backup.empty()) return;
        RawSqlite stored(backup);
        for (const TableRows& table : tables) EXPECT_EQ(FirstStoredDifference(stored, table, Server::PostgreSQL), "");
    }
}

// A column changed to timestamptz holds instants: the database's TimeZone,
// in which the server writes them, must not move them in the backup.
TEST(PostgresSessionSettings, DatabaseTimeZoneLeavesInstantsWhereTheyAre) {
    const ServerAccess access = ServerFromEnvironment(Server::PostgreSQL);
    const ScratchDatabase database(access, "timezone");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, Server::PostgreSQL, false);
    FillSource(*connection, Server::PostgreSQL, false);
    TZQuery query(connection.get());
    Exec(query, "ALTER TABLE bauteilbewegung ALTER COLUMN datum TYPE timestamptz");
    Exec(query, "UPDATE bauteilbewegung SET datum = '2024-02-29 23:59:58.5+00'");

    const ScopedEnv localZone("TZ", "Europe/Berlin");
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"}) {
        SCOPED_TRACE(zone);
        Exec(query, "ALTER DATABASE " + database.Name() + " SET timezone = '" + zone + "'");
        TempDirectory dir;
        const std::string backup = BackUp(database, access, dir);
        if (backup.empty()) return;
        RawSqlite stored(backup);
        EXPECT_EQ(stored.Texts("SELECT DISTINCT Datum FROM bauteilbewegung"),
                  std::vector<std::string>{"2024-03-01 00:59:58.500"});
    }
}

}  // namespace
}  // namespace tunox::test
