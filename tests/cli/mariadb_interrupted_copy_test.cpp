// A run that ends early (a signal, a failed write) while a long MariaDB
// table streams in ends promptly:
// the statement still streaming is cancelled on the server rather than
// read to its end, and the source connection stays usable for the run's
// status record.
//
// The long table is historie as a view whose rows the server makes at
// about 25 a second, 300 KB each, for a minute in all: a table that takes
// as long to read as a large one over a network does, without storing
// gigabytes. Reading the rest of it would take most of that minute; and
// its few large rows keep SQLite's progress handler, which counts
// statement steps, from noticing the signal for seconds.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "dbaccess/query.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;

// How a run ends early, and how long after the table's copy began it may
// take on a loaded machine (the cancel, the rollback, the status record,
// removing the temporary file) when it does not read the rest.
struct EarlyEnd {
    const char* name;
    int signal;                   // sent once the table's rows stream; 0: none
    std::optional<rlim_t> limit;  // a file-size limit that fails the backup's writes
    const char* reason;           // in the report and the status record
    std::chrono::seconds bound;
};

const EarlyEnd kEarlyEnds[] = {
    {"SIGTERM", SIGTERM, std::nullopt, "interrupted by signal SIGTERM", 6s},
    {"SIGPIPE", SIGPIPE, std::nullopt, "interrupted by signal SIGPIPE", 6s},
    // 8 MB are reached about a second into the table.
    {"failed write", 0, 8 * 1024 * 1024, "File too large", 12s},
};

// Waits until the server is sending the run the rows of historie: its
// statement is listed as running for 0.3 s, in which the view has made and
// sent several rows (it sends each as soon as it is made, about every 40
// ms). False when the run ends or the statement never runs that long.
bool RowsStream(TZConnection& monitor, ProgramRun& run) {
    for (int attempt = 0; attempt < 600 && !run.Finished(); ++attempt) {
        TZQuery query(&monitor);
        OpenSql(query,
                "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                "AND INFO LIKE '%historie%' AND TIME_MS >= 300");
        if (query.Fields(0).AsInteger() > 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(MariaDbInterruptedCopy, EndsPromptlyWhateverIsLeftOfTheTable) {
    const ScratchDatabase database(ServerFromEnvironment(Server::MariaDB), "interrupted_copy");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, Server::MariaDB, false);
    {
        TZQuery query(connection.get());
        Exec(query, "DROP TABLE historie");
        Exec(query,
             "CREATE VIEW historie AS SELECT seq AS ID, 'x' AS Bezeichnung, REPEAT('y', 300000) AS Beschreibung "
             "FROM seq_1_to_1500 WHERE SLEEP(0.04) = 0");
    }
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini"), folder = dir.File("Backups");
    std::filesystem::create_directory(folder);
    database.WriteIniFile(ini);

    for (const EarlyEnd& end : kEarlyEnds) {
        SCOPED_TRACE(end.name);
        RunOptions options;
        options.fileSizeLimit = end.limit;
        ProgramRun run(BuiltProgram(), {"-v", "-i", ini, "-b", folder + "/backup.sq3"}, options);
        ASSERT_TRUE(run.WaitForLine("historie", 60s)) << run.Wait().out;
        const auto began = std::chrono::steady_clock::now();
        if (end.signal != 0) {
            ASSERT_TRUE(RowsStream(*connection, run)) << run.Wait().out;
            run.Signal(end.signal);
        }
        const RunResult result = run.Wait();
        EXPECT_LT(std::chrono::steady_clock::now() - began, end.bound) << result.out;
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find(end.reason), std::string::npos) << result.out;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no backup file, no temporary file, no lock is left";

        TZQuery status(connection.get());
        OpenSql(status, "SELECT ValMemo FROM param WHERE ParNr = 8");
        ASSERT_FALSE(status.Eof()) << "the run recorded its end on the source";
        EXPECT_NE(status.FieldByName("ValMemo").AsString().find(end.reason), std::string::npos);
    }
}

}  // namespace
}  // namespace tunox::test
