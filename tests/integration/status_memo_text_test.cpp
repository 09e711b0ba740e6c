// The failure record of a run whose message holds bytes that are not
// UTF-8 (a backup folder named in Latin-1), through the built program: the
// text goes to the server with those bytes replaced, so that the server
// takes it and the record says "failed". SQL Server through the real
// FreeTDS client library and the TDS test server; MariaDB and PostgreSQL
// on their real servers.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/status_rows.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

enum class Kind { MariaDB, PostgreSQL, MsSQL };

// An empty source of the application's schema that the INI reaches.
class EmptySource {
public:
    EmptySource(Kind kind, const std::string& ini) {
        if (kind == Kind::MsSQL) {
            const std::string seed = dir_.File("source.sqlite");
            mssql::CreateSeedSchema(seed, false);
            tds_ = std::make_unique<TdsTestServer>(seed, mssql::kUser, mssql::kPassword, mssql::kDatabase);
            mssql::WriteIniFile(ini, *tds_);
            return;
        }
        const Server server = kind == Kind::MariaDB ? Server::MariaDB : Server::PostgreSQL;
        database_.emplace(ServerFromEnvironment(server), "memo_text");
        BuildSourceSchema(*database_->Connect(), server, false);
        database_->WriteIniFile(ini);
    }

    std::unique_ptr<TZConnection> Connect() const {
        return tds_ ? mssql::ConnectThroughTds(*tds_) : database_->Connect();
    }

private:
    TempDirectory dir_;
    std::optional<ScratchDatabase> database_;
    std::unique_ptr<TdsTestServer> tds_;
};

// The names "yymmdd Backup.sq3" that a run in UTC gives its backup today and tomorrow.
std::vector<std::string> BackupNamesAroundNow() {
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (const std::time_t moment : {now, now + 86400}) {
        std::tm utc{};
        gmtime_r(&moment, &utc);
        char name[32];
        std::strftime(name, sizeof name, "%y%m%d Backup.sq3", &utc);
        names.push_back(name);
    }
    return names;
}

class StatusMemoText : public ::testing::TestWithParam<Kind> {};

TEST_P(StatusMemoText, BytesThatAreNotUtf8AreReplacedAndTheFailureIsRecorded) {
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini");
    const EmptySource source(GetParam(), ini);
    // A folder named with a Latin-1 ä, in which the backup's name (today's,
    // or tomorrow's should the run pass midnight) is taken by a folder that
    // is not empty: the complete backup cannot be saved, and the failure
    // names the folder.
    const std::string folder = dir.File("Sicherung\xE4");
    for (const std::string& name : BackupNamesAroundNow()) {
        std::filesystem::create_directories(folder + "/" + name);
        std::ofstream(folder + "/" + name + "/keep") << "x";
    }
    RunOptions options;
    options.environment = {{"TZ", "UTC"}};

    const RunResult result = RunProgram(BuiltProgram(), {"-i", ini, "-b", folder}, options);

    EXPECT_EQ(result.exitStatus, 1) << result.out;
    ASSERT_NE(result.out.find("\nError: Cannot save the backup file \"" + folder + "/"), std::string::npos)
        << result.out;
    auto connection = source.Connect();
    const auto status = ReadStatusRows(*connection);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].valInt, 3) << result.out;
    // U+FFFD for the byte.
    EXPECT_EQ(status[0].memo.find("Error: Cannot save the backup file \"" + dir.File("Sicherung\xEF\xBF\xBD/")), 0u)
        << status[0].memo;
}

INSTANTIATE_TEST_SUITE_P(Servers, StatusMemoText, ::testing::Values(Kind::MariaDB, Kind::PostgreSQL, Kind::MsSQL),
                         [](const auto& info) {
                             return info.param == Kind::MsSQL
                                        ? std::string("MsSQL")
                                        : std::string(ServerName(info.param == Kind::MariaDB ? Server::MariaDB
                                                                                             : Server::PostgreSQL));
                         });

}  // namespace
}  // namespace tunox::test
