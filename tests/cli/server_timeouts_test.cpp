// A server that stops answering must never hold a backup run: the connect
// and the server's silence while a statement runs are both limited, the
// limits set short here through [DB_Properties]. A run that hits one fails
// like any other: its reason printed, exit status 1, no backup file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

using Lines = std::vector<std::string>;

// libpq takes no connect limit below 2 seconds.
constexpr int kLimitSeconds = 2;
// What a run that hits a limit may take beyond it (start-up, the connect).
constexpr auto kSlack = std::chrono::seconds(10);

class ServerTimeouts : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override {
        access_ = ServerFromEnvironment(GetParam());
        ini_ = dir_.File("Tunox.ini");
        folder_ = dir_.File("Backups");
        std::filesystem::create_directory(folder_);
    }

    void WriteIni(const std::string& database, int port) const {
        std::ofstream ini(ini_);
        ini << "[DB]\nProtocol=" << IniProtocol(GetParam()) << "\nHostName=" << access_.host << "\nPort=" << port
            << "\nDatabase=" << database << "\nUser=" << access_.user << "\nPassword=" << access_.password
            << "\n[DB_Properties]\nconnect_timeout=" << kLimitSeconds << "\nread_timeout=" << kLimitSeconds << "\n";
    }

    RunResult TimedBackup() { return TimedOutBackup(ini_, folder_, access_.password, kLimitSeconds, kSlack); }

    ServerAccess access_;
    TempDirectory dir_;
    std::string ini_, folder_;
};

TEST_P(ServerTimeouts, ServerThatNeverAnswersFailsTheConnectWithinItsLimit) {
    const SilentListener silent;
    WriteIni("tunox", silent.Port());
    const RunResult result = TimedBackup();
    const Lines lines = result.Lines();
    ASSERT_EQ(lines.size(), 2 + 4 + 1u) << result.out;
    EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
    EXPECT_EQ(lines[4], " " + std::string(AccessProtocol(GetParam())) + ":" + access_.host + ":" +
                            std::to_string(silent.Port()) + ":" + access_.user);
    // libpq names the timeout itself; MariaDB's library calls it a lost connection.
    EXPECT_NE(lines[5].find(GetParam() == Server::PostgreSQL
                                ? "timeout expired"
                                : "Timeout: the server sent nothing for 2 seconds (connect_timeout); Lost connection"),
              std::string::npos)
        << lines[5];
    EXPECT_EQ(lines[6], "AutoBackup finish.");
}

TEST_P(ServerTimeouts, ServerSilentInTheMiddleOfAResultFailsTheBackupWithinItsLimit) {
    const ScratchDatabase database(access_, "silent");
    BuildSourceWithLongHistory(*database.Connect(), GetParam());
    const std::string marker = HistorySelect(GetParam());
    // The silence begins while the statement is prepared, as its first
    // rows come, and well into them: each read that the limit ends says so.
    for (const std::size_t budget : {500, 5000, 64 * 1024}) {
        SCOPED_TRACE("silent after " + std::to_string(budget) + " bytes");
        const StallingProxy proxy(access_.port, marker, budget);
        WriteIni(database.Name(), proxy.Port());
        const RunResult result = TimedBackup();
        EXPECT_TRUE(proxy.Stalled()) << result.out;
        EXPECT_NE(result.out.find("\nException at "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("EDatabaseError:\nTimeout: the server sent nothing for 2 seconds (read_timeout)"),
                  std::string::npos)
            << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTimeouts, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
