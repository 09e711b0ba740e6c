// The lock that keeps two runs from writing one backup file, and the
// rotation's respect for a file that another run is still writing.

#include "app/backup_file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <list>

#include "app/app_state.h"
#include "app/backup_rotation.h"
#include "database/module_state.h"
#include "support/temp_directory.h"
#include "util/app_path.h"

namespace tunox {
namespace {

namespace fs = std::filesystem;

TEST(BackupFileLock, LockFileIsHiddenBesideTheBackup) {
    EXPECT_EQ(BackupLockFileName("/b/260101 Backup.sq3"), "/b/.260101 Backup.sq3.lock");
    EXPECT_EQ(BackupLockFileName("x.sq3"), ".x.sq3.lock");
}

TEST(BackupFileLock, LongNamesSharingTheirBeginningHaveLocksOfTheirOwn) {
    // Names whose hidden files need shortening, alike up to near their end.
    test::TempDirectory folder;
    const std::string common(248, 'n');
    const std::string names[] = {common + "1.sq3", common + "2.sq3", common + "1.SQ3", common + "12.sq3"};
    std::list<BackupFileLock> locks;  // all held at once
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(common.size()));
        const std::string lockFile = FileNameOf(BackupLockFileName(folder.File(name)));
        EXPECT_LE(lockFile.size(), std::size_t{NAME_MAX});
        locks.emplace_back(folder.File(name));
        EXPECT_TRUE(locks.back().Held()) << "no other name's lock stands in the way";
    }
}

TEST(BackupFileLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    test::TempDirectory folder;
    const std::string backup = folder.File("a.sq3");
    {
        const BackupFileLock first(backup);
        ASSERT_TRUE(first.Held());
        EXPECT_FALSE(first.HeldByAnotherRun());
        EXPECT_TRUE(BackupFileLock::IsHeld(backup));
        EXPECT_TRUE(fs::exists(BackupLockFileName(backup)));

        const BackupFileLock second(backup);  // another open file: conflicts like another process
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.HeldByAnotherRun());
        // Another file in the same folder is free.
        const BackupFileLock other(folder.File("b.sq3"));
        EXPECT_TRUE(other.Held());
    }
    EXPECT_FALSE(fs::exists(BackupLockFileName(backup)));
    EXPECT_FALSE(BackupFileLock::IsHeld(backup));
    const BackupFileLock again(backup);
    EXPECT_TRUE(again.Held());
}

TEST(BackupFileLock, StaleLockFileOfAKilledRunIsTakenOver) {
    test::TempDirectory folder;
    const std::string backup = folder.File("a.sq3");
    std::ofstream(BackupLockFileName(backup)) << "";
    const BackupFileLock lock(backup);
    EXPECT_TRUE(lock.Held());
}

TEST(BackupFileLock, FolderWithoutLockFileGoesOnUnlocked) {
    // Where no lock file can be made, no backup can be written either; the
    // run goes on and reports the failure of the backup itself.
    test::TempDirectory folder;
    const BackupFileLock lock(folder.File("missing/a.sq3"));
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.HeldByAnotherRun());
}

TEST(BackupFileLock, RotationLeavesAFileThatAnotherRunIsWriting) {
    test::TempDirectory folder;
    const auto touch = [&](const std::string& name, const std::string& content, int daysOld) {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary) << content;
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld);
        fs::last_write_time(path, when);
        return path;
    };
    // Another run's backup, still empty until that run commits, and an old
    // one that is still being written; both would otherwise be deleted.
    const std::string inProgressEmpty = touch("other.sq3", "", 1);
    const std::string inProgressOld = touch("older.sq3", "x", 9);
    const std::string old1 = touch("old1.sq3", "x", 5);
    const std::string old2 = touch("old2.sq3", "x", 4);
    const std::string newest = touch("new.sq3", "x", 1);
    const BackupFileLock otherRun(inProgressEmpty);
    const BackupFileLock otherRun2(inProgressOld);

    DatabaseModule module;
    BackupFileName = folder.File("today.sq3");
    KeepCount = 1;
    DeleteOldBackups();
    KeepCount = 0;

    EXPECT_TRUE(fs::exists(inProgressEmpty));
    EXPECT_TRUE(fs::exists(inProgressOld));
    EXPECT_FALSE(fs::exists(old1));
    EXPECT_FALSE(fs::exists(old2));
    EXPECT_TRUE(fs::exists(newest));
}

}  // namespace
}  // namespace tunox
