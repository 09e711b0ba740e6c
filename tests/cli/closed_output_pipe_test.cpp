// A run whose output pipe loses its reader, as `TunoxBackup -v | head -3`
// does, is interrupted by SIGPIPE for every kind of source: exit status 1
// and no backup file. The servers' client libraries load and initialise
// after the program has set up its handlers (MariaDB's sets SIGPIPE to be
// ignored when it initialises), so the reader leaves once the copy of a
// server source is under way. An SQLite copy writes nothing while it
// runs, so there the reader is gone before the program starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Makes a source with rows enough that its copy outlasts the reader's
// leaving, writes the INI file reaching it, and returns what must live
// while the program runs (a server, a scratch database).
using SourceMaker = std::function<std::shared_ptr<void>(const TempDirectory& dir, const std::string& ini)>;

struct PipeCase {
    const char* name;
    int linesRead;  // by the reader before it leaves; 0: it left before the run began
    SourceMaker makeSource;
};

std::shared_ptr<void> ServerSource(Server server, const std::string& ini) {
    auto database = std::make_shared<ScratchDatabase>(ServerFromEnvironment(server), "closed_pipe");
    auto connection = database->Connect();
    BuildSourceSchema(*connection, server, false);
    FillSource(*connection, server, false);
    database->WriteIniFile(ini);
    return database;
}

const PipeCase kCases[] = {
    {"SQLite", 0,
     [](const TempDirectory& dir, const std::string& ini) -> std::shared_ptr<void> {
         const std::string source = dir.File("Tunox.sq3");
         WriteFile(source, SqliteFileBytes("closed_pipe", 2000));
         WriteFile(ini, "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
         return nullptr;
     }},
    {"MariaDB", 3, [](const TempDirectory&, const std::string& ini) { return ServerSource(Server::MariaDB, ini); }},
    {"PostgreSQL", 3,
     [](const TempDirectory&, const std::string& ini) { return ServerSource(Server::PostgreSQL, ini); }},
    {"SqlServer", 3,
     [](const TempDirectory& dir, const std::string& ini) -> std::shared_ptr<void> {
         const std::string seed = dir.File("seed.sqlite");
         mssql::CreateSeedSchema(seed, false);
         mssql::FillSeed(seed, false);
         auto server = std::make_shared<TdsTestServer>(seed, mssql::kUser, mssql::kPassword, mssql::kDatabase);
         mssql::WriteIniFile(ini, *server);
         return server;
     }},
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class ClosedOutputPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ClosedOutputPipe, InterruptsTheRunAndLeavesNoBackup) {
    const PipeCase& c = GetParam();
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini"), folder = dir.File("Backups");
    std::filesystem::create_directory(folder);
    const std::shared_ptr<void> source = c.makeSource(dir, ini);

    // The shell's exit status is the program's. With no lines to read,
    // the reader is waited for, so that the program's first line already
    // meets a pipe without a reader.
    const std::string script =
        "exec 3> >(head -n \"$0\" >/dev/null); [ \"$0\" = 0 ] && wait $!; \"$@\" >&3; status=$?; exec 3>&-; exit "
        "$status";
    const RunResult result = RunProgram("/bin/bash", {"-c", script, std::to_string(c.linesRead), BuiltProgram(), "-v",
                                                      "-i", ini, "-b", folder + "/backup.sq3"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no backup file, no temporary file, no lock is left";
}

INSTANTIATE_TEST_SUITE_P(EverySourceKind, ClosedOutputPipe, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tunox::test
