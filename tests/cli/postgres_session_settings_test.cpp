// A PostgreSQL database or role whose defaults change how the server writes
// values, which rows it returns or how long it lets a session wait (ALTER
// DATABASE ... SET, ALTER ROLE ... SET): the backup the built program makes
// of it holds the same rows and values as with the server's own defaults,
// or the run fails with the server's reason.

#include <gtest/gtest.h>

#include <fstream>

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

// historie holds 3,000 rows, of which a row-level security policy shows
// 100 to a role that it binds; mp3 holds enough rows that the backup file
// needs a while for its indexes after the source's last row has been read.
constexpr int kHistoryRows = 3000;
constexpr int kMp3Rows = 100000;

void BuildPolicyAndLargeMp3(TZConnection& connection, const ServerAccess& access) {
    BuildSourceWithLargeMp3(connection, Server::PostgreSQL, kMp3Rows);
    TZQuery query(&connection);
    Exec(query,
         "INSERT INTO historie (ID, Bezeichnung, Status) SELECT i, 'entry ' || i, "
         "CASE WHEN i <= 100 THEN 1 ELSE 100 END FROM generate_series(1, " +
             std::to_string(kHistoryRows) + ") i");
    Exec(query, "ALTER TABLE historie ENABLE ROW LEVEL SECURITY");
    Exec(query, "CREATE POLICY open_entries ON historie FOR SELECT USING (Status < 100)");
    // The roles that scripts/servers.sh makes besides the owner: they may
    // read every table and write the status record.
    for (const char* role : {"_reader", "_bypassrls"}) {
        const std::string name = access.user + role;
        Exec(query, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + name);
        Exec(query, "GRANT INSERT, UPDATE ON param TO " + name);
        Exec(query, "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + name);
    }
}

// Each case logs in as the tables' owner or another role, with one setting
// of the database or of that role in the database; the setting is undone
// after the case.
TEST(PostgresSessionSettings, DatabaseAndRoleDefaultsNeitherHideRowsNorEndTheRun) {
    const ServerAccess access = ServerFromEnvironment(Server::PostgreSQL);
    const struct {
        const char* name;
        const char* role;     // appended to the test user's name: "" the tables' owner
        bool onRole;          // the setting is the role's in the database, else the database's
        const char* setting;  // empty: none
        int status;           // row 8 after the run: 2 finished, 3 failed
        const char* reason;   // of the failure, in the report and in the record
    } cases[] = {
        // The largest table takes longer than that to read.
        {"statement timeout", "", false, "statement_timeout = '250ms'", 2, ""},
        // The source waits for the backup file's indexes after its last row.
        {"idle transaction timeout", "", false, "idle_in_transaction_session_timeout = '250ms'", 2, ""},
        {"idle session timeout", "", true, "idle_session_timeout = '250ms'", 2, ""},
        // The policy would hide 2,900 rows of historie from this role.
        {"row security, a role bound by the policy", "_reader", false, "", 3,
         "query would be affected by row-level security policy for table \"historie\""},
        {"row security, a role that bypasses it", "_bypassrls", false, "", 2, ""},
    };
    const ScratchDatabase database(access, "limits");
    auto connection = database.Connect();
    BuildPolicyAndLargeMp3(*connection, access);
    TZQuery query(connection.get());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string role = access.user + c.role;
        const std::string target =
            c.onRole ? "ROLE " + role + " IN DATABASE " + database.Name() : "DATABASE " + database.Name();
        if (*c.setting != '\0') Exec(query, "ALTER " + target + " SET " + c.setting);

        TempDirectory dir;
        const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
        std::ofstream(ini) << "[DB]\nProtocol=postgresql\nHostName=" << access.host << "\nPort=" << access.port
                           << "\nDatabase=" << database.Name() << "\nUser=" << role << "\nPassword=" << access.password
                           << "\n";
        const RunResult result = RunBackup(ini, backup, {}, access.password);
        Exec(query, "ALTER " + target + " RESET ALL");

        OpenSql(query, "SELECT ValInt, ValMemo FROM param WHERE ParNr = 8");
        EXPECT_EQ(query.Fields(0).AsInteger(), c.status) << result.out;
        const std::string memo = query.Fields(1).AsString();
        query.Close();
        if (c.status == 3) {
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
            EXPECT_NE(memo.find(c.reason), std::string::npos) << memo;
            EXPECT_FALSE(BackupLeftBehind(backup));
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        if (result.exitStatus != 0) continue;
        RawSqlite stored(backup);
        EXPECT_EQ(stored.Rows("SELECT ID FROM historie").size(), static_cast<std::size_t>(kHistoryRows));
        EXPECT_EQ(stored.Rows("SELECT ID FROM mp3").size(), static_cast<std::size_t>(kMp3Rows));
    }
}

}  // namespace
}  // namespace tunox::test
