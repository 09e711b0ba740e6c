// Which SQL Server a run reaches, through the built program and the real
// FreeTDS client library, against two TDS test servers: FreeTDS lets its
// environment (TDSHOST, TDSPORT) and a freetds.conf entry named after the
// server replace the host and port that it is given; the run reaches the
// server of the INI all the same. A freetds.conf that requires encryption
// still decides: a server that cannot do TLS is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/status_rows.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test::mssql {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A source seed whose historie rows name the server that serves them.
void CreateMarkedSeed(const std::string& file, const std::string& marker) {
    CreateSeedSchema(file, false);
    ExecOnSeed(file, {"INSERT INTO historie (ID, Bezeichnung) VALUES (1, '" + marker + "')"});
}

// The status of the last run that `server` recorded; 0 for none. Asked of
// the server: its sessions may still hold the file.
std::int64_t StatusOf(const TdsTestServer& server) {
    auto connection = ConnectThroughTds(server);
    const auto rows = ReadStatusRows(*connection);
    return rows.empty() ? 0 : rows[0].valInt;
}

class TwoServers : public ::testing::Test {
protected:
    TwoServers() {
        CreateMarkedSeed(named_, "named");
        CreateMarkedSeed(other_, "other");
        namedServer_ = std::make_unique<TdsTestServer>(named_, kUser, kPassword, kDatabase);
        otherServer_ = std::make_unique<TdsTestServer>(other_, kUser, kPassword, kDatabase);
        WriteIniFile(ini_, *namedServer_);
    }

    RunResult Run(const Environment& environment) const {
        RunOptions options;
        options.environment = environment;
        return RunProgram(BuiltProgram(), {"-i", ini_, "-b", backup_}, options);
    }

    // A freetds.conf of `text`, for FREETDSCONF.
    std::string ConfFile(const std::string& text) const {
        const std::string path = dir_.File("freetds.conf");
        std::ofstream(path) << text;
        return path;
    }

    TempDirectory dir_;
    std::string named_ = dir_.File("named.sqlite");
    std::string other_ = dir_.File("other.sqlite");
    std::string ini_ = dir_.File("Tunox.ini");
    std::string backup_ = dir_.File("backup.sq3");
    std::unique_ptr<TdsTestServer> namedServer_;
    std::unique_ptr<TdsTestServer> otherServer_;
};

TEST_F(TwoServers, TheIniServerIsReachedWhateverFreeTdsIsToldElsewhere) {
    struct Case {
        const char* what;
        Environment environment;
    };
    const std::string otherPort = std::to_string(otherServer_->Port());
    const std::string redirect =
        ConfFile("[" + namedServer_->ServerName() + "]\n\thost = 127.0.0.1\n\tport = " + otherPort + "\n");
    const Case cases[] = {
        {"TDSPORT of another server", {{"TDSPORT", otherPort}}},
        {"TDSHOST where no server listens", {{"TDSHOST", "127.0.0.2"}}},
        {"TDSPORT empty", {{"TDSPORT", ""}}},
        {"a freetds.conf entry named after the server", {{"FREETDSCONF", redirect}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(backup_);
        {
            auto connection = ConnectThroughTds(*namedServer_);
            TZQuery query(connection.get());
            Exec(query, "DELETE FROM param WHERE ParNr = 8");
        }

        const RunResult result = Run(c.environment);

        EXPECT_EQ(result.exitStatus, 0) << result.out;
        if (result.exitStatus != 0) continue;
        EXPECT_EQ(RawSqlite(backup_).Texts("SELECT Bezeichnung FROM historie"), std::vector<std::string>{"named"});
        EXPECT_EQ(StatusOf(*namedServer_), 2);
        EXPECT_EQ(StatusOf(*otherServer_), 0) << "the other server was written to";
    }
}

// As PostgreSQL's sslmode=require: a server that answers "encryption not
// supported" is refused, and nothing goes to it in clear text.
TEST_F(TwoServers, AFreeTdsConfThatRequiresEncryptionRefusesAServerWithoutTls) {
    const std::string conf = ConfFile("[global]\n\tencryption = require\n");

    const RunResult result = Run({{"FREETDSCONF", conf}});

    EXPECT_EQ(result.exitStatus, 1) << result.out;
    const std::vector<std::string> lines = result.Lines();
    ASSERT_GE(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
    EXPECT_EQ(StatusOf(*namedServer_), 0);
    EXPECT_FALSE(BackupLeftBehind(backup_));
}

}  // namespace
}  // namespace tunox::test::mssql
