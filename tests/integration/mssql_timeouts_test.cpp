// A Microsoft SQL Server source that stops answering must never hold a
// backup run: DB-Library's login and query limits, set short here through
// [DB_Properties] (login_timeout, query_timeout), end it like any other
// failure: its reason printed, exit status 1, no backup file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/backup_run.h"
#include "support/mssql_source.h"
#include "support/stalling_proxy.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test::mssql {
namespace {

using Lines = std::vector<std::string>;

// Checks that a SQL Server source that stops answering ends a backup run within its limit instead
// of holding it. WriteIni points the INI at a local port and sets both login_timeout and
// query_timeout to kLimitSeconds. The first test points it at a listener that never answers, so
// the login is what waits. The second points it at a StallingProxy in front of a real TDS test
// server, so the wait comes while a result is being read. SetUp creates the Backups folder before
// any run.
constexpr int kLimitSeconds = 2;
constexpr auto kSlack = std::chrono::seconds(10);

class MsSqlTimeouts : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder_); }

    // Both limits get the same value, so the "2 seconds" that the tests expect in the printed
    // reason holds whichever of the two phases stalls.
    void WriteIni(int port) const {
        std::ofstream ini(ini_);
        ini << "[DB]\nProtocol=mssql\nHostName=127.0.0.1\nPort=" << port << "\nDatabase=" << kDatabase
            << "\nUser=" << kUser << "\nPassword=" << kPassword << "\n[DB_Properties]\nlogin_timeout=" << kLimitSeconds
            << "\nquery_timeout=" << kLimitSeconds << "\n";
    }

    RunResult TimedBackup() { return TimedOutBackup(ini_, folder_, kPassword, kLimitSeconds, kSlack); }

    TempDirectory dir_;
    std::string seed_ = dir_.File("source.sqlite");
    std::string ini_ = dir_.File("Tunox.ini");
    std::string folder_ = dir_.File("Backups");
};

TEST_F(MsSqlTimeouts, ServerThatNeverAnswersFailsTheLoginWithinItsLimit) {
    const SilentListener silent;
    WriteIni(silent.Port());
    const RunResult result = TimedBackup();
    const Lines lines = result.Lines();
    ASSERT_EQ(lines.size(), 2 + 4 + 1u) << result.out;
    EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
    EXPECT_EQ(lines[4], " FreeTDS_MsSQL>=2005:127.0.0.1:" + std::to_string(silent.Port()) + ":" + kUser);
    // The reason names login_timeout, since the login never completes; FreeTDS's own message
    // follows it on the same line.
    EXPECT_NE(
        lines[5].find(" Timeout: the server sent nothing for 2 seconds (login_timeout); Adaptive Server connection "
                      "timed out"),
        std::string::npos)
        << lines[5];
    EXPECT_EQ(lines[6], "AutoBackup finish.");
}

TEST_F(MsSqlTimeouts, ServerSilentInTheMiddleOfAResultFailsTheBackupWithinItsLimit) {
    CreateSeedSchema(seed_, false);
    // This makes 5000 rows of 90-digit text, about 450 KB, far more than the 64 KB handed to the
    // proxy.
    ExecOnSeed(seed_, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                       "INSERT INTO historie (ID, Bezeichnung) SELECT i, printf('%090d', i) FROM n"});
    const TdsTestServer server(seed_, kUser, kPassword, kDatabase);
    // The statement travels in UTF-16.
    std::string marker;
    // Each ASCII character followed by a zero byte is its UTF-16LE form, the byte sequence the
    // proxy looks for in the stream.
    for (const char c : std::string("SELECT * FROM [historie]")) marker += {c, '\0'};
    const StallingProxy proxy(server.Port(), marker, 64 * 1024);
    WriteIni(proxy.Port());
    const RunResult result = TimedBackup();
    // This makes sure the proxy really stalled at the statement, so the timeout comes from the
    // query and not from some other step.
    EXPECT_TRUE(proxy.Stalled()) << result.out;
    EXPECT_NE(result.out.find("\nException at "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("EDatabaseError:\nTimeout: the server sent nothing for 2 seconds (query_timeout)"),
              std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace tunox::test::mssql
