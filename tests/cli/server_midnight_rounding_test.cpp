// A date-time in the last half millisecond of a day, read from a real
// MariaDB or PostgreSQL server through the built program: rounded to the
// millisecond it is midnight of the next day, also before 1899-12-30,
// where date-time numbers are negative.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

class MidnightRounding : public ::testing::TestWithParam<Server> {};

TEST_P(MidnightRounding, TheLastHalfMillisecondOfADayIsTheNextMidnight) {
    const Server server = GetParam();
    const struct {
        const char* written;
        const char* expected;
    } cases[] = {
        {"1899-12-29 23:59:59.999999", "1899-12-30 00:00:00.000"},
        {"1899-12-28 23:59:59.9996", "1899-12-29 00:00:00.000"},
        {"1899-12-29 12:00:00.0004", "1899-12-29 12:00:00.000"},
        {"2024-02-29 23:59:59.9995", "2024-03-01 00:00:00.000"},
    };
    ScratchDatabase database(ServerFromEnvironment(server), "midnight");
    {
        auto connection = database.Connect();
        BuildSourceSchema(*connection, server, false);
        TZQuery query(connection.get());
        // MariaDB's DATETIME keeps whole seconds unless widened;
        // PostgreSQL's timestamp keeps microseconds.
        if (server == Server::MariaDB) Exec(query, "ALTER TABLE historie MODIFY AendDatum DATETIME(6)");
        int id = 0;
        for (const auto& c : cases)
            Exec(query, "INSERT INTO historie (ID, Bezeichnung, AendDatum) VALUES (" + std::to_string(++id) +
                            ", 'x', '" + c.written + "')");
    }
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("backup.sq3");
    database.WriteIniFile(ini);

    const RunResult result = RunBackup(ini, backup, {}, database.Access().password);

    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const auto stored = RawSqlite(backup).Texts("SELECT AendDatum FROM historie ORDER BY ID");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], cases[i].expected) << cases[i].written;
}

INSTANTIATE_TEST_SUITE_P(Servers, MidnightRounding, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
