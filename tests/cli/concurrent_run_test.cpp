// Two runs for the same backup file at once. The second must say plainly
// that another run is writing the file, exit with 1 and leave the file
// alone; the first must finish with a complete backup.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_files.h"
#include "support/raw_sqlite.h"
#include "support/writer_lock.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;

using test::WriterLock;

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

}  // namespace
}  // namespace tunox::fault_test
