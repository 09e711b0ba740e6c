// Two runs for the same backup file at once. The second must say plainly
// that another run is writing the file, exit with 1 and leave the file
// alone; the first must finish with a complete backup. And runs for other
// files of the same folder: what one removes (old backups, files of ended
// runs) never takes away what another has just made or taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "app/backup_file_lock.h"
#include "support/fault_files.h"
#include "support/raw_sqlite.h"
#include "support/sqlite_source_program.h"
#include "support/stopped_run.h"
#include "support/writer_lock.h"
#include "util/temporary_backup_file.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;

using test::StopBeforeLocking;
using test::StopBeforeRemoving;
using test::WaitUntilStopped;
using test::WriterLock;

using test::SqliteSourceProgram;

TEST(ConcurrentRuns, SecondRunForTheSameFileStopsAndTheFirstCompletes) {
    ProgramDir program;
    const std::string source = program.Path("Tunox.sq3");
    const std::string sourceBytes = test::SqliteFileBytes("source", 50000);
    WriteFile(source, sourceBytes);
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    const std::string backup = program.Path("Backups/nightly.sq3");
    fs::create_directory(program.Path("Backups"));
    // An older file of the same name, which the first run replaces.
    WriteFile(backup, "older backup of the same name");

    // The first run is held inside its copy: it waits for the source's
    // writer lock, and is stopped as soon as it has named its backup file.
    WriterLock writer(source);
    ProgramRun first(program.exe(), {"-b", backup}, Interleaved());
    ASSERT_TRUE(first.WaitForLine("AutoBackup: " + backup, 10s)) << first.Wait().out;
    first.Signal(SIGSTOP);

    struct stat beforeSecond {};
    const bool existedBeforeSecond = stat(backup.c_str(), &beforeSecond) == 0;
    const RunResult second = RunProgram(program.exe(), {"-b", backup, "-c", "1"}, Interleaved());
    EXPECT_EQ(second.exitStatus, 1) << second.out;
    EXPECT_NE(second.out.find("Error: The backup file \"" + backup +
                              "\" is being written by another run of TunoxBackup; this run stops."),
              std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("AutoBackup"), std::string::npos) << second.out;
    // The second run left the first one's file as it found it.
    struct stat afterSecond {};
    const bool existsAfterSecond = stat(backup.c_str(), &afterSecond) == 0;
    EXPECT_EQ(existsAfterSecond, existedBeforeSecond);
    if (existedBeforeSecond && existsAfterSecond) {
        EXPECT_EQ(afterSecond.st_ino, beforeSecond.st_ino);
    }

    writer.Release();
    first.Signal(SIGCONT);
    const RunResult firstResult = first.Wait();
    EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.out;
    EXPECT_TRUE(ReadFile(backup) == sourceBytes) << "the first run's backup is complete";

    // Once the first run has ended, the file is free again.
    const RunResult third = RunProgram(program.exe(), {"-b", backup}, Interleaved());
    EXPECT_EQ(third.exitStatus, 0) << third.out;
    EXPECT_TRUE(ReadFile(backup) == sourceBytes);
}

// The rotation lists the folder first and deletes afterwards. A file that
// has changed under its name since the listing is a newer backup, whatever
// date the listing saw: it stays.
TEST(ConcurrentRuns, RotationLeavesAFileThatChangedAfterItsListing) {
    struct Case {
        const char* what;
        std::function<void(const SqliteSourceProgram&, const std::string& file)> change;
    };
    const Case cases[] = {
        {"another run completes a backup of that name",
         [](const SqliteSourceProgram& s, const std::string& file) {
             const RunResult other = RunProgram(s.program.exe(), {"-b", file}, Interleaved());
             EXPECT_EQ(other.exitStatus, 0) << other.out;
             EXPECT_TRUE(ReadFile(file) == s.sourceBytes);
         }},
        {"the file is rewritten in place",
         [](const SqliteSourceProgram&, const std::string& file) { WriteFile(file, "new"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SqliteSourceProgram s;
        const std::time_t now = std::time(nullptr);
        const auto add = [&](const std::string& name, std::time_t daysOld) {
            WriteFile(s.folder + "/" + name, "old backup");
            test::SetModificationTime(s.folder + "/" + name, now - daysOld * 86400);
            return s.folder + "/" + name;
        };
        const std::string oldest = add("oldest.sq3", 3);
        const std::string changing = add("changing.sq3", 2);
        const std::string newest = add("newest.sq3", 1);

        // With -c 1 the rotation deletes the two older files, the oldest
        // first: it is stopped just before that, its listing made.
        ProgramRun rotation(s.program.exe(), {"-b", s.folder + "/mine.sq3", "-c", "1", "-v"},
                            StopBeforeRemoving("oldest.sq3", Interleaved()));
        ASSERT_TRUE(WaitUntilStopped(rotation.Pid(), 30s)) << rotation.Wait().out;
        const std::string before = ReadFile(changing);
        c.change(s, changing);
        ASSERT_NE(ReadFile(changing), before);
        const std::string changed = ReadFile(changing);
        rotation.Signal(SIGCONT);
        const RunResult result = rotation.Wait();
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(result.out.find("Delete old file: " + changing), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(oldest));
        EXPECT_TRUE(fs::exists(changing) && ReadFile(changing) == changed)
            << "a file changed after the listing was deleted";
        EXPECT_TRUE(fs::exists(newest));
    }
}

// A killed run's lock file is removed by the next run in the folder, which
// takes the lock and removes the file while it holds it. A run that starts
// on that backup at that very moment may have opened the file just before:
// when it then gets the lock, it holds a file that no longer has the name,
// and must take a new one instead; were its lock left without a name, a
// third run would make a new one and write the same backup at the same time.
TEST(ConcurrentRuns, CleanUpNeverRemovesALockThatARunHasTaken) {
    const SqliteSourceProgram s;
    const std::string other = s.folder + "/other.sq3";
    const std::string staleLock = BackupLockFileName(other);
    WriteFile(staleLock, "");

    // The starting run opens the stale lock file and is stopped before it
    // locks it; it is held inside its copy later, its lock taken.
    WriterLock writer(s.source);
    ProgramRun starting(s.program.exe(), {"-b", other},
                        StopBeforeLocking(fs::path(staleLock).filename().string(), Interleaved()));
    ASSERT_TRUE(WaitUntilStopped(starting.Pid(), 30s)) << starting.Wait().out;
    {
        // The clean-up of another run, as it is done: the lock taken, the
        // file removed while it is held, then the lock let go.
        const BackupFileLock cleanUp = BackupFileLock::TakeIfFree(staleLock);
        ASSERT_TRUE(cleanUp.Held());
    }
    ASSERT_FALSE(fs::exists(staleLock));
    starting.Signal(SIGCONT);
    const std::string temporary = TemporaryBackupFileName(other, starting.Pid());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(temporary) && !starting.Finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(temporary)) << "the starting run never came to its copy: " << starting.Wait().out;
    EXPECT_TRUE(fs::exists(staleLock)) << "the starting run holds a lock file that has no name";
    EXPECT_TRUE(BackupFileLock::IsHeld(other)) << "a third run would find the backup free";

    writer.Release();
    const RunResult result = starting.Wait();
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_FALSE(fs::exists(staleLock)) << "the lock file is gone once nobody holds it";
    EXPECT_EQ(ReadFile(other), s.sourceBytes);
}

}  // namespace
}  // namespace tunox::fault_test
