// A backup folder on a file system that has no inode left: the rotation
// cannot make the lock files that it takes while it deletes, yet it must
// still delete the older backups, since that is what makes room for the
// new one, which is then written under its lock as any other.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "app/backup_file_lock.h"
#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/small_file_system.h"
#include "support/test_files.h"
#include "support/writer_lock.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;

TEST(FullFolderRotation, DeletesOlderBackupsAndThenMakesTheBackup) {
    const ProgramDir program;
    const std::string sourceBytes = SqliteFileBytes("the database");
    WriteFile(program.Path("Tunox.sq3"), sourceBytes);
    const SmallFileSystem small(program.root() + "/small", "nr_inodes=32");
    ASSERT_TRUE(small.mounted()) << "a tmpfs with few inodes (mounting needs root): " << small.error();
    const std::string folder = program.root() + "/small/bk", backup = folder + "/nightly.sq3";
    MakeDirectory(folder);
    const std::time_t now = std::time(nullptr);
    for (int day = 1; day <= 5; ++day) {
        const std::string old = folder + "/old" + std::to_string(day) + ".sq3";
        WriteFile(old, "older backup");
        SetModificationTime(old, now - day * 86400);
    }
    ASSERT_TRUE(small.FillInodes(program.root() + "/small"));

    // The copy is held while the source's writer lock lasts: the run, its
    // room made, writes its backup holding the backup's lock, as always.
    WriterLock writer(program.Path("Tunox.sq3"));
    ProgramRun running(program.exe(), {"-b", backup, "-c", "1", "-v"});
    ASSERT_TRUE(running.WaitForLine("AutoBackup: " + backup, 30s)) << running.Wait().out;
    EXPECT_TRUE(BackupFileLock::IsHeld(backup)) << "the backup is written without its lock";
    writer.Release();
    const RunResult run = running.Wait();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    std::vector<std::string> deleted;
    for (const std::string& line : run.Lines())
        if (line.starts_with("Delete old file: ")) deleted.push_back(line);
    const std::vector<std::string> expectedDeleted{
        "Delete old file: " + folder + "/old5.sq3", "Delete old file: " + folder + "/old4.sq3",
        "Delete old file: " + folder + "/old3.sq3", "Delete old file: " + folder + "/old2.sq3"};
    EXPECT_EQ(deleted, expectedDeleted) << run.out;
    std::vector<std::string> remaining = ListDirectory(folder);
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(remaining, (std::vector<std::string>{"nightly.sq3", "old1.sq3"}));
    EXPECT_TRUE(Exists(backup) && ReadFile(backup) == sourceBytes);
}

}  // namespace
}  // namespace tunox::test
