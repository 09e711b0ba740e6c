// A SQL Server source whose columns a DBA has altered to types outside the
// application's schema (datetime2, datetimeoffset, uniqueidentifier),
// through the built program and the real FreeTDS client library, against
// the TDS test server: each value reaches the backup in the form that the
// application reads from its own columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/raw_sqlite.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"
#include "util/text.h"

namespace tunox::test::mssql {
namespace {

// One row of `table` whose `column`, declared `type` on the server, holds
// `stored` (SQL Server's text of the value); the backup must hold `expected`.
struct AlteredValue {
    const char* table;
    const char* column;
    const char* type;
    const char* stored;
    const char* expected;
};

// Declares the columns anew: the seed's SQLite file gives its declared types
// to the test server, which sends them as SQL Server's types.
void AlterColumnTypes(const std::string& seed, const std::vector<AlteredValue>& cases) {
    for (const AlteredValue& c : cases) {
        const std::string name = std::string(c.column) + " ";
        std::string sql =
            RawSqlite(seed).Texts(std::string("SELECT sql FROM sqlite_master WHERE name = '") + c.table + "'").at(0);
        if (ContainsText(sql, name + c.type)) continue;
        const std::size_t type = sql.find(name) + name.size();
        ASSERT_NE(type, std::string::npos + name.size()) << sql;
        // The old type ends at the next comma, or at the statement's closing parenthesis.
        const std::size_t end = std::min(sql.find_first_of(",\n", type), sql.rfind(')'));
        sql.replace(type, end - type, c.type);
        ExecOnSeed(seed, {std::string("DROP TABLE ") + c.table, sql});
    }
}

TEST(MsSqlAlteredColumns, ValuesReachTheBackupAsTheApplicationHoldsThem) {
    const std::vector<AlteredValue> cases = {
        // Rounded to the millisecond, a time of the last half millisecond of
        // a day is midnight of the next day, also before 1899-12-30.
        {"historie", "AendDatum", "DATETIME2", "1899-12-29 23:59:59.9999999", "1899-12-30 00:00:00.000"},
        {"historie", "AendDatum", "DATETIME2", "1899-12-28 23:59:59.9995", "1899-12-29 00:00:00.000"},
        {"historie", "AendDatum", "DATETIME2", "1899-12-29 06:00:00.0004999", "1899-12-29 06:00:00.000"},
        {"historie", "AendDatum", "DATETIME2", "2024-02-29 23:59:59.9995", "2024-03-01 00:00:00.000"},
        {"historie", "AendDatum", "DATETIME2", "2024-02-29 13:45:30.1234567", "2024-02-29 13:45:30.123"},
        // Braced, in upper case, as the application's GUID columns hold it;
        // the first three groups travel little-endian.
        {"historie", "IDGUID", "UNIQUEIDENTIFIER", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
         "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"historie", "IDGUID", "UNIQUEIDENTIFIER", "00010203-0405-0607-0809-0a0b0c0d0e0f",
         "{00010203-0405-0607-0809-0A0B0C0D0E0F}"},
        // The instant, as the run's local time (Asia/Tokyo, UTC+9 all year),
        // whatever offset it was written with.
        {"opl", "AendDatum", "DATETIMEOFFSET", "2024-01-15 08:30:00.5 -05:00", "2024-01-15 22:30:00.500"},
        {"opl", "AendDatum", "DATETIMEOFFSET", "2024-07-01 23:30:00.0000000 +14:00", "2024-07-01 18:30:00.000"},
        {"opl", "AendDatum", "DATETIMEOFFSET", "1899-12-30 00:00:00 +09:00", "1899-12-30 00:00:00.000"},
    };
    TempDirectory dir;
    const std::string seed = dir.File("source.sqlite");
    CreateSeedSchema(seed, false);
    AlterColumnTypes(seed, cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const AlteredValue& c = cases[i];
        ExecOnSeed(seed, {std::string("INSERT INTO ") + c.table + " (ID, Bezeichnung, " + c.column + ") VALUES (" +
                          std::to_string(i + 1) + ", 'x', '" + c.stored + "')"});
    }
    const TdsTestServer server(seed, kUser, kPassword, kDatabase);
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("backup.sq3");
    WriteIniFile(ini, server);
    RunOptions options;
    options.environment = {{"TZ", "Asia/Tokyo"}};

    const RunResult result = RunProgram(BuiltProgram(), {"-i", ini, "-b", backup}, options);

    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    RawSqlite stored(backup);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const AlteredValue& c = cases[i];
        SCOPED_TRACE(std::string(c.type) + " " + c.stored);
        const auto rows = stored.Rows(std::string("SELECT ") + c.column + " FROM " + c.table +
                                      " WHERE ID = " + std::to_string(i + 1));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].type, SQLITE_TEXT);
        EXPECT_EQ(rows[0][0].bytes, c.expected);
    }
}

}  // namespace
}  // namespace tunox::test::mssql
