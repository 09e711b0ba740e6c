// KILL QUERY on the backup's own connection while a table's rows stream
// in: the run ends through the exception report with the server's reason
// and error number (the client library notes it on the connection, not on
// the statement whose rows were being read), exit status 1, no backup file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dbaccess/query.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;

TEST(MariaDBKillQuery, InTheMiddleOfTheCopyReportsTheServersErrorAndNumber) {
    const ServerAccess access = ServerFromEnvironment(Server::MariaDB);
    const ScratchDatabase database(access, "kill_query");
    auto monitor = database.Connect();
    BuildSourceSchema(*monitor, Server::MariaDB, false);
    {
        TZQuery query(monitor.get());
        // Far more than the sockets buffer: the server is still sending when killed.
        Exec(query,
             "INSERT INTO historie (ID, Bezeichnung, Beschreibung) SELECT seq, 'x', REPEAT('y', 1000) FROM "
             "seq_1_to_30000");
    }
    // The proxy holds the rows back, so that the kill comes while the copy
    // of historie is under way.
    StallingProxy proxy(access.port, "SELECT * FROM historie", 64 * 1024);
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini"), folder = dir.File("Backups");
    std::filesystem::create_directory(folder);
    {
        std::ofstream file(ini);
        file << "[DB]\nProtocol=mariadb\nHostName=" << access.host << "\nPort=" << proxy.Port()
             << "\nDatabase=" << database.Name() << "\nUser=" << access.user << "\nPassword=" << access.password
             << "\n";
    }
    ProgramRun run(BuiltProgram(), {"-i", ini, "-b", folder + "/backup.sq3"});

    std::string id;
    for (int attempt = 0; attempt < 600 && id.empty(); ++attempt) {
        if (proxy.Stalled()) {
            TZQuery find(monitor.get());
            SetSql(
                find,
                "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = :D AND INFO LIKE 'SELECT * FROM historie%'");
            find.ParamByName("D").SetAsString(database.Name());
            find.Open();
            if (!find.Eof()) id = find.Fields(0).AsString();
        }
        if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(id.empty()) << run.Wait().out;
    {
        TZQuery kill(monitor.get());
        Exec(kill, "KILL QUERY " + id);
    }
    proxy.Resume();

    const RunResult result = run.Wait();
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("EDatabaseError:\nQuery execution was interrupted (error 1317)."), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find(access.password), std::string::npos) << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no backup file, no temporary file, no lock is left";
}

}  // namespace
}  // namespace tunox::test
