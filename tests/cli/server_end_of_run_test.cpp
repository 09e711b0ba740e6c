// How a server backup run ends, through the built program: a failure after
// the backup is complete leaves exit status 0; a failure before "started"
// leaves the status record alone and prints nothing of the record's own;
// a stopped run cancels the table it was reading instead of reading it to
// its end.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/status_rows.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Kind { MariaDB, PostgreSQL, MsSQL };

const char* KindName(Kind kind) {
    return kind == Kind::MsSQL ? "MsSQL" : ServerName(kind == Kind::MariaDB ? Server::MariaDB : Server::PostgreSQL);
}

// A source of one server kind filled with the fixture's rows: a scratch
// database on the shared MariaDB or PostgreSQL server, or an SQLite seed
// served by the TDS test server.
class FilledSource {
public:
    explicit FilledSource(Kind kind) : kind_(kind) {
        if (kind == Kind::MsSQL) {
            const std::string seed = dir_.File("source.sqlite");
            mssql::CreateSeedSchema(seed, false);
            tables_ = mssql::FillSeed(seed, false);
            tds_ = std::make_unique<TdsTestServer>(seed, mssql::kUser, mssql::kPassword, mssql::kDatabase);
            return;
        }
        const Server server = kind == Kind::MariaDB ? Server::MariaDB : Server::PostgreSQL;
        database_.emplace(ServerFromEnvironment(server), "end_of_run");
        auto connection = database_->Connect();
        BuildSourceSchema(*connection, server, false);
        tables_ = FillSource(*connection, server, false);
    }

    int ServerPort() const { return tds_ ? tds_->Port() : database_->Access().port; }
    const std::vector<TableRows>& Tables() const { return tables_; }

    // An INI file that reaches the source through 127.0.0.1:`port`.
    void WriteIni(const std::string& path, int port) const {
        std::ofstream ini(path);
        if (tds_) {
            ini << "[DB]\nProtocol=mssql\nDatabase=" << mssql::kDatabase << "\nUser=" << mssql::kUser
                << "\nPassword=" << mssql::kPassword;
        } else {
            const ServerAccess& access = database_->Access();
            ini << "[DB]\nProtocol=" << IniProtocol(access.server) << "\nDatabase=" << database_->Name()
                << "\nUser=" << access.user << "\nPassword=" << access.password;
        }
        ini << "\nHostName=127.0.0.1\nPort=" << port << "\n";
    }

    // A statement's text as it travels to the server (SQL Server's in UTF-16).
    std::string OnTheWire(const std::string& text) const {
        if (kind_ != Kind::MsSQL) return text;
        std::string wide;
        for (const char c : text) wide += {c, '\0'};
        return wide;
    }

private:
    Kind kind_;
    TempDirectory dir_;
    std::optional<ScratchDatabase> database_;
    std::unique_ptr<TdsTestServer> tds_;
    std::vector<TableRows> tables_;
};

class BackupNamedThenConnectionLost : public ::testing::TestWithParam<Kind> {};

TEST_P(BackupNamedThenConnectionLost, ExitsZeroAndSaysThatTheBackupIsComplete) {
    const FilledSource source(GetParam());
    // The "finished" record is the first UPDATE of param (the run records
    // "started" with an INSERT): its answer is held, then the connection cut.
    StallingProxy proxy(source.ServerPort(), source.OnTheWire("UPDATE param SET"), 0);
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("x.sq3");
    source.WriteIni(ini, proxy.Port());

    ProgramRun run(BuiltProgram(), {"-i", ini, "-b", backup});
    const auto deadline = Clock::now() + 120s;
    while (!proxy.Stalled() && !run.Finished() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(proxy.Stalled()) << run.Wait().out;
    proxy.Cut();
    const RunResult result = run.Wait();

    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = result.Lines();
    ASSERT_GE(lines.size(), 4u) << result.out;
    EXPECT_TRUE(lines[2].starts_with("Exception at ")) << result.out;
    EXPECT_EQ(lines.back(), "The backup file \"" + backup + "\" is complete.") << result.out;
    EXPECT_EQ(result.out.find("AutoBackup finish."), std::string::npos) << result.out;

    ASSERT_EQ(IntegrityOf(backup), "ok");
    RawSqlite stored(backup);
    for (const TableRows& table : source.Tables()) {
        if (table.table == "param") continue;
        const auto count = stored.Rows("SELECT COUNT(*) FROM " + table.table);
        ASSERT_EQ(count.size(), 1u);
        EXPECT_EQ(count[0][0].integer, static_cast<std::int64_t>(table.rows.size())) << table.table;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, BackupNamedThenConnectionLost,
                         ::testing::Values(Kind::MariaDB, Kind::PostgreSQL, Kind::MsSQL),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// A source whose param table cannot give the version: the run fails before
// it recorded "started", so the record stays as it was, and the exception
// report is all that the run says after "AutoBackup:".
TEST(FailureBeforeStarted, LeavesTheStatusRecordAloneAndPrintsOnlyTheReport) {
    struct Case {
        const char* what;
        std::vector<std::string> change;
        bool paramRemains;
    };
    const Case cases[] = {
        {"no param table", {"DROP TABLE param"}, false},
        {"param without ValText",
         {"ALTER TABLE param DROP COLUMN ValText",
          "INSERT INTO param (ID, ParNr, ParName, ValInt) VALUES (50, 8, 'TunoxBackup', 2)"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        const std::string seed = dir.File("source.sqlite");
        mssql::CreateSeedSchema(seed, false);
        mssql::ExecOnSeed(seed, c.change);
        const TdsTestServer server(seed, mssql::kUser, mssql::kPassword, mssql::kDatabase);
        const std::string ini = dir.File("Tunox.ini");
        const std::string backup = dir.File("x.sq3");
        mssql::WriteIniFile(ini, server);

        const RunResult result = RunProgram(BuiltProgram(), {"-i", ini, "-b", backup});
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        const std::vector<std::string> lines = result.Lines();
        ASSERT_GE(lines.size(), 3u) << result.out;
        EXPECT_EQ(lines[1], "AutoBackup: " + backup);
        EXPECT_TRUE(lines[2].starts_with("Exception at ")) << result.out;
        for (std::size_t i = 3; i < lines.size(); ++i)
            EXPECT_FALSE(lines[i].starts_with("Error: ")) << "the report is followed by a line of its own:\n"
                                                          << result.out;
        EXPECT_FALSE(std::filesystem::exists(backup));
        if (c.paramRemains) {
            auto connection = mssql::ConnectThroughTds(server);
            const auto status = ReadStatusRows(*connection);
            ASSERT_EQ(status.size(), 1u);
            EXPECT_EQ(status[0].valInt, 2) << "the record of the last run stays";
            EXPECT_TRUE(status[0].memoNull);
        }
    }
}

// A run stopped in the middle of a large table ends within moments of the
// signal: the server is told to cancel the result, which is not read to
// its end first. The rest of this table takes the test server many seconds
// to send.
TEST(StoppedInALargeTable, EndsSoonAfterTheSignalAndRecordsTheInterruption) {
    constexpr int kRows = 500000;
    constexpr auto kBound = 3s;  // about a second, with room for a loaded machine
    TempDirectory dir;
    const std::string seed = dir.File("source.sqlite");
    mssql::CreateSeedSchema(seed, false);
    mssql::ExecOnSeed(
        seed, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
               ") INSERT INTO historie (ID, Bezeichnung) SELECT i, printf('%090d', i) FROM n"});
    const TdsTestServer server(seed, mssql::kUser, mssql::kPassword, mssql::kDatabase);
    // The first 256 KB of the table's rows go through to the run, the rest
    // is held back: once they are through, the run is inside the table.
    std::string marker;
    for (const char c : std::string("SELECT * FROM [historie]")) marker += {c, '\0'};  // in UTF-16
    StallingProxy proxy(server.Port(), marker, 256 * 1024);
    const std::string ini = dir.File("Tunox.ini");
    const std::string backup = dir.File("x.sq3");
    std::ofstream(ini) << "[DB]\nProtocol=mssql\nHostName=" << server.Host() << "\nPort=" << proxy.Port()
                       << "\nDatabase=" << mssql::kDatabase << "\nUser=" << mssql::kUser
                       << "\nPassword=" << mssql::kPassword << "\n";

    ProgramRun run(BuiltProgram(), {"-v", "-i", ini, "-b", backup});
    const auto deadline = Clock::now() + 120s;
    while (!proxy.Spent() && !run.Finished() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(proxy.Spent()) << run.Wait().out;
    ASSERT_FALSE(run.Finished()) << "the table must outlast the signal";
    const auto signalled = Clock::now();
    run.Signal(SIGTERM);
    proxy.Resume();  // the rest streams again, as from a server that is slow to send it
    const RunResult result = run.Wait();
    const auto took = Clock::now() - signalled;

    EXPECT_LT(took, kBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("\ninterrupted by signal SIGTERM."), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(backup));
    auto connection = mssql::ConnectThroughTds(server);
    const auto status = ReadStatusRows(*connection);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].valInt, 3);
    EXPECT_NE(status[0].memo.find("interrupted by signal SIGTERM"), std::string::npos) << status[0].memo;
}

}  // namespace
}  // namespace tunox::test
