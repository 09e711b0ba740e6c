// What a SQL Server login carries, through the built program and the real
// FreeTDS client library, against the TDS test server: every value of the
// INI reaches the server or the connect fails, naming the setting. A
// DB-Library login record holds at most 128 bytes a value, less than a
// SQL Server name of 128 characters may take in UTF-8.

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/backup_run.h"
#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/raw_sqlite.h"
#include "support/status_rows.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test::mssql {
namespace {

std::string Repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// A source seed whose historie rows name the database they are in.
void CreateMarkedSeed(const std::string& file, const std::string& marker, int rows) {
    CreateSeedSchema(file, false);
    std::vector<std::string> inserts;
    for (int id = 1; id <= rows; ++id)
        inserts.push_back("INSERT INTO historie (ID, Bezeichnung) VALUES (" + std::to_string(id) + ", '" + marker +
                          "')");
    ExecOnSeed(file, inserts);
}

// The status values of param row 8 in `database` of `server`, asked of the
// server: its sessions may still hold the files.
std::vector<std::int64_t> StatusValues(const TdsTestServer& server, const std::string& database) {
    TZConnection connection;
    connection.Protocol = "FreeTDS_MsSQL>=2005";
    connection.HostName = server.Host();
    connection.Port = server.Port();
    connection.Database = database;
    connection.User = kUser;
    connection.Password = kPassword;
    connection.Connect();
    std::vector<std::int64_t> values;
    for (const StatusRow& row : ReadStatusRows(connection)) values.push_back(row.valInt);
    return values;
}

std::vector<std::string> HistorieMarkers(const std::string& file) {
    return RawSqlite(file).Texts("SELECT Bezeichnung FROM historie ORDER BY ID");
}

struct LongDatabaseName {
    const char* what;
    std::string name;
};

void PrintTo(const LongDatabaseName& c, std::ostream* os) { *os << c.what; }

class LongDatabaseNameTest : public ::testing::TestWithParam<LongDatabaseName> {};

// The login record cannot carry the name: the login goes without one, to
// the server's default database for it, and the run must still read the
// database that the INI names.
TEST_P(LongDatabaseNameTest, BacksUpTheNamedDatabaseNotTheLoginsDefault) {
    const std::string& name = GetParam().name;
    ASSERT_GT(name.size(), 128u);
    TempDirectory dir;
    const std::string named = dir.File("named.sqlite");
    const std::string fallback = dir.File("default.sqlite");
    CreateMarkedSeed(named, "named", 3);
    CreateMarkedSeed(fallback, "default", 6);
    const TdsTestServer server(named, kUser, kPassword, name, TdsTestServer::DefaultDatabase{"master", fallback});
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("backup.sq3");
    WriteIniFile(ini, server, kPassword, "", name);

    const RunResult result = RunBackup(ini, backup, {}, kPassword);

    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(HistorieMarkers(backup), std::vector<std::string>(3, "named"));
    // The "finished" record went to the named database too.
    EXPECT_EQ(StatusValues(server, name), std::vector<std::int64_t>{2});
    EXPECT_TRUE(StatusValues(server, "master").empty());
}

INSTANTIATE_TEST_SUITE_P(Names, LongDatabaseNameTest,
                         ::testing::Values(
                             // 68 characters, 130 bytes.
                             LongDatabaseName{"Umlauts", Repeated("\xC3\x84", 68)},
                             // 44 characters, 132 bytes.
                             LongDatabaseName{"Cjk", Repeated("\xE4\xB8\xAD", 44)},
                             // A closing bracket, which the name's quotes must double.
                             LongDatabaseName{"Bracket", Repeated("\xC3\x96", 64) + "]x"}),
                         [](const auto& info) { return std::string(info.param.what); });

struct LongLoginValue {
    const char* setting;
    std::string user;
    std::string password;
};

void PrintTo(const LongLoginValue& c, std::ostream* os) { *os << c.setting; }

class LongLoginValueTest : public ::testing::TestWithParam<LongLoginValue> {};

// A user or password that the login record cannot carry would go out
// empty: the connect fails instead, naming the setting.
TEST_P(LongLoginValueTest, FailsTheConnectNamingTheSetting) {
    const LongLoginValue& c = GetParam();
    TempDirectory dir;
    const std::string seed = dir.File("source.sqlite");
    CreateSeedSchema(seed, false);
    const TdsTestServer server(seed, c.user, c.password, kDatabase);
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("backup.sq3");
    std::ofstream(ini) << "[DB]\nProtocol=mssql\nHostName=" << server.Host() << "\nPort=" << server.Port()
                       << "\nDatabase=" << kDatabase << "\nUser=" << c.user << "\nPassword=" << c.password << "\n";

    const RunResult result = RunBackup(ini, backup, {}, c.password);

    EXPECT_EQ(result.exitStatus, 1) << result.out;
    const std::vector<std::string> lines = result.Lines();
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
    EXPECT_EQ(lines[5],
              std::string(" ") + c.setting + " is longer than the 128 bytes that a DB-Library login can carry")
        << result.out;
    EXPECT_FALSE(BackupLeftBehind(backup));
}

INSTANTIATE_TEST_SUITE_P(Settings, LongLoginValueTest,
                         ::testing::Values(LongLoginValue{"User", Repeated("\xC3\xA4", 65), kPassword},
                                           LongLoginValue{"Password", kUser, Repeated("p\xC3\xB6", 43)}),
                         [](const auto& info) { return std::string(info.param.setting); });

}  // namespace
}  // namespace tunox::test::mssql
