// The backup folder moved away or removed while a server backup is being
// written: the run fails with a message that names the backup file, and
// the temporary file it had begun (with SQLite's journal) goes wherever
// the folder went, instead of staying there as a hidden copy of the whole
// database.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dbaccess/query.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The names in `folder` that a run made: its temporary file and SQLite's
// companions of it (a lock file is not the temporary file's).
std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : ListDirectory(folder))
        if (name.find(".tmp") != std::string::npos) names.push_back(name);
    return names;
}

class BackupFolderGone : public ::testing::TestWithParam<Server> {};

TEST_P(BackupFolderGone, DuringAServerBackupFailsAndLeavesNoTemporaryFile) {
    const ServerAccess access = ServerFromEnvironment(GetParam());
    const ScratchDatabase database(access, "folder_gone");
    BuildSourceWithLongHistory(*database.Connect(), GetParam());
    const std::string marker = HistorySelect(GetParam());

    struct Case {
        const char* what;
        bool removed;  // else moved within its parent
    };
    for (const Case& c : {Case{"moved", false}, Case{"removed", true}}) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        const std::string ini = dir.File("Tunox.ini"), folder = dir.File("Backups"), moved = dir.File("Moved");
        const std::string backup = folder + "/backup.sq3";
        MakeDirectory(folder);
        StallingProxy proxy(access.port, marker, 64 * 1024);
        std::ofstream(ini) << "[DB]\nProtocol=" << IniProtocol(GetParam()) << "\nHostName=" << access.host
                           << "\nPort=" << proxy.Port() << "\nDatabase=" << database.Name() << "\nUser=" << access.user
                           << "\nPassword=" << access.password << "\n";

        ProgramRun run(BuiltProgram(), {"-i", ini, "-b", backup}, Interleaved());
        for (int wait = 0; wait < 1200 && !proxy.Stalled() && !run.Finished(); ++wait)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(proxy.Stalled()) << run.Wait().out;
        ASSERT_FALSE(TemporaryFilesIn(folder).empty()) << "the backup is being written under a temporary name";
        if (c.removed)
            fs::remove_all(folder);
        else
            fs::rename(folder, moved);
        proxy.Resume();

        const RunResult result = run.Wait();
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        // The backup file, as it was being written: the temporary file
        // beside the backup's name.
        EXPECT_NE(result.out.find(" in \"" + folder + "/.backup.sq3."), std::string::npos)
            << "the failure names the backup file:\n"
            << result.out;
        EXPECT_EQ(result.out.find(access.password), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(backup));
        if (!c.removed) {
            EXPECT_EQ(TemporaryFilesIn(moved), std::vector<std::string>{}) << result.out;
            EXPECT_FALSE(fs::exists(moved + "/backup.sq3"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, BackupFolderGone, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
