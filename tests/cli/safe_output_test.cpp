// What a run of an SQLite source leaves in the backup folder when it fails,
// is interrupted or is killed, and what it copies from a source that is
// being written: a backup is complete and sound or it is not there, and an
// older file of the same name survives every failed run byte for byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/fault_files.h"
#include "support/raw_sqlite.h"
#include "support/writer_lock.h"
#include "util/temporary_backup_file.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;
using test::IntegrityOf;
using test::RawSqlite;
using test::SqliteFileBytes;
using test::WriterLock;

class SafeOutput : public ::testing::Test {
protected:
    // The source is an SQLite file. The INI names it with the sqlite protocol, and backup is the
    // dated file a run is expected to write into the Backups folder.
    void SetUp() override {
        source = program.Path("Tunox.sq3");
        WriteFile(source, SqliteFileBytes("source", 20000));
        WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
        backups = program.Path("Backups");
        fs::create_directory(backups);
        backup = backups + "/" + DatedBackupName();
    }

    // Three good older backups and a good one of today's name.
    void AddGoodBackups() {
        for (const char* name : {"200101 Backup.sq3", "200102 Backup.sq3", "200103 Backup.sq3"})
            WriteFile(backups + "/" + name, SqliteFileBytes(name));
        // A file already at today's name, so a failed run can be checked for leaving it untouched.
        WriteFile(backup, SqliteFileBytes("today's earlier backup"));
    }

    // Every "*.sq3" file of the folder is a sound SQLite database.
    void ExpectEveryBackupSound() const {
        for (const auto& [name, content] : FolderContent(backups)) {
            // Only names ending in ".sq3" are checked. Names shorter than four characters are
            // skipped before substr could be taken from before their start.
            if (name.size() < 4 || name.substr(name.size() - 4) != ".sq3") continue;
            EXPECT_EQ(IntegrityOf(backups + "/" + name), "ok") << name;
        }
    }

    // The hidden files that runs made beside the backups.
    std::vector<std::string> HiddenFiles() const {
        std::vector<std::string> names;
        // Names starting with '.', the files that runs make beside the backups.
        for (const auto& [name, content] : FolderContent(backups))
            if (name.starts_with('.')) names.push_back(name);
        return names;
    }

    // Waits until `run` has made its temporary file. It is then inside the
    // copy, held by the source's writer lock (for up to 30 s) until that
    // goes; false when it ended or never got there.
    bool WaitInsideTheCopy(ProgramRun& run) const {
        // The temporary name is derived from the backup path and the run's pid, so the test waits
        // for the exact file this run makes.
        const std::string temporary = TemporaryBackupFileName(backup, run.Pid());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists(temporary)) {
            // Polls every 10 ms. It gives up when the run ends first, for example because it
            // failed before copying, or after 10 s.
            if (run.Finished() || std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    RunResult Run(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> arguments{"-b", backups};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // No exit status is checked here; each test checks its own.
        return RunProgram(program.exe(), arguments, Interleaved());
    }

    ProgramDir program;
    std::string source, backups, backup;
};

TEST_F(SafeOutput, FailedRunLeavesTheBackupOfTheSameNameByteForByte) {
    struct Case {
        const char* why;
        std::function<void(const std::string&)> spoil;  // makes the source at this path unusable
        const char* reason;                             // the end of the error line
    };
    const std::vector<Case> cases = {
        {"missing source", [](const std::string& path) { fs::remove(path); }, "No such file or directory"},
        {"text file", [](const std::string& path) { WriteFile(path, "root:x:0:0:root:/root:/bin/bash\n"); },
         "is not an SQLite database"},
        {"header cut short", [](const std::string& path) { WriteFile(path, std::string("SQLite format", 13)); },
         "is not an SQLite database"},
        {"folder",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         "Is a directory"},
        {"pipe",
         [](const std::string& path) {
             fs::remove(path);
             mkfifo(path.c_str(), 0600);
         },
         "is not a regular file"},
        {"device",
         [](const std::string& path) {
             fs::remove(path);
             // The path becomes a link to a character device, which the run rejects as not a
             // regular file.
             fs::create_symlink("/dev/zero", path);
         },
         "is not a regular file"},
    };
    // With four backups and -c 5 the rotation deletes nothing, so an unchanged folder shows that
    // the failed copy neither touched today's file nor left anything behind.
    AddGoodBackups();
    const auto before = FolderContent(backups);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // remove_all because an earlier case may have left a directory at this path. The
        // placeholder gives each spoil step a plain file to start from.
        fs::remove_all(source);
        WriteFile(source, "placeholder");
        c.spoil(source);
        const RunResult run = Run({"-c", "5"});
        EXPECT_EQ(run.exitStatus, 1) << run.out;
        EXPECT_NE(run.out.find("\nError: Cannot copy the database file \"" + source + "\": "), std::string::npos)
            << run.out;
        // The reason ends the error line and is followed straight by the finish line.
        EXPECT_NE(run.out.find(std::string(c.reason) + "\nAutoBackup finish.\n"), std::string::npos) << run.out;
        EXPECT_EQ(FolderContent(backups), before) << "nothing added, nothing removed, nothing changed";
    }
}

TEST_F(SafeOutput, InterruptedRunRemovesItsFileAndSaysSo) {
    AddGoodBackups();
    const auto before = FolderContent(backups);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        // The writer lock holds the run inside the copy until the signal arrives. It is released
        // at the end of each iteration.
        WriterLock writer(source);
        ProgramRun run(program.exe(), {"-b", backups, "-c", "5"}, Interleaved());
        // When the run never got inside the copy, its output is shown to explain why.
        ASSERT_TRUE(WaitInsideTheCopy(run)) << run.Wait().out;
        run.Signal(signal);
        const RunResult result = run.Wait();
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find("\"" + source + "\": interrupted by signal "), std::string::npos) << result.out;
        // After each of the four signals, the temporary file and any lock file are gone and the
        // old backups are unchanged.
        EXPECT_EQ(FolderContent(backups), before) << "no temporary file, no lock file stays";
    }
}

TEST_F(SafeOutput, KilledRunsLeftoversAreRemovedByTheNextRun) {
    AddGoodBackups();
    {
        // The block ends the writer lock before the next run, so that run is not held.
        WriterLock writer(source);
        ProgramRun run(program.exe(), {"-b", backups}, Interleaved());
        ASSERT_TRUE(WaitInsideTheCopy(run)) << run.Wait().out;
        run.Signal(SIGKILL);
        // SIGKILL cannot be caught, so the run can remove nothing.
        EXPECT_EQ(run.Wait().signal, SIGKILL);
    }
    EXPECT_FALSE(HiddenFiles().empty()) << "a killed run cannot clean up";
    // Today's earlier backup still holds its bytes, because the killed run had only reached its
    // temporary file.
    EXPECT_TRUE(ReadFile(backup) == SqliteFileBytes("today's earlier backup"));
    ExpectEveryBackupSound();

    const RunResult next = Run({"-c", "1"});
    EXPECT_EQ(next.exitStatus, 0) << next.out;
    // The next run replaces today's file with the source's bytes and removes the hidden leftovers.
    // Its count of one leaves 200103 beside today's backup.
    EXPECT_TRUE(ReadFile(backup) == ReadFile(source));
    EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
    std::vector<std::string> names;
    for (const auto& [name, content] : FolderContent(backups)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"200103 Backup.sq3", DatedBackupName()}));
    ExpectEveryBackupSound();
}

TEST_F(SafeOutput, BackupFolderRemovedDuringTheCopyIsAFailure) {
    WriterLock writer(source);
    ProgramRun run(program.exe(), {"-b", backups}, Interleaved());
    ASSERT_TRUE(WaitInsideTheCopy(run)) << run.Wait().out;
    // The folder vanishes while the run is inside the copy. Releasing the lock then lets the copy
    // finish, and its rename into the folder fails.
    fs::remove_all(backups);
    writer.Release();
    const RunResult result = run.Wait();
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("\nError: Cannot copy the database file \"" + source + "\": cannot rename"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("No such file or directory\nAutoBackup finish.\n"), std::string::npos) << result.out;
    // The failed run does not create the folder again.
    EXPECT_FALSE(fs::exists(backups));
}

TEST_F(SafeOutput, WalSourceWithAnOpenWriterIsCopiedWithItsCommits) {
    fs::remove(source);
    RawSqlite writer(source, true);
    writer.Exec("PRAGMA journal_mode=WAL");
    // With automatic checkpoints off, the 1000 committed rows stay in the WAL file and are not
    // written to the database file.
    writer.Exec("PRAGMA wal_autocheckpoint=0");
    writer.Exec("CREATE TABLE t(i INTEGER, v TEXT)");
    writer.Exec("BEGIN");
    writer.Exec(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
        "INSERT INTO t SELECT i, printf('row %d', i) FROM c");
    writer.Exec("COMMIT");
    ASSERT_GT(fs::file_size(source + "-wal"), 0u) << "the commits are in the WAL file only";
    writer.Exec("BEGIN IMMEDIATE");  // and the writer is at work on the next transaction
    writer.Exec("INSERT INTO t VALUES (-1, 'uncommitted')");

    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(IntegrityOf(backup), "ok");
    // Sum of 1 to 1000 is 500500. Had the uncommitted row (-1) been copied, the result would read
    // "1001 500499".
    EXPECT_EQ(RawSqlite(backup).Texts("SELECT count(*) || ' ' || sum(i) FROM t"),
              std::vector<std::string>{"1000 500500"});
    // Ends the writer's open transaction before it is destroyed.
    writer.Exec("COMMIT");
}

TEST_F(SafeOutput, HotJournalOfACrashedWriterIsRolledBack) {
    fs::remove(source);
    {
        RawSqlite db(source, true);
        db.Exec("PRAGMA journal_mode=DELETE");
        db.Exec("CREATE TABLE t(i INTEGER, v BLOB)");
        // One row with 100 zero bytes in rollback-journal mode: the state the backup must show.
        db.Exec("INSERT INTO t VALUES (1, zeroblob(100))");
    }
    const pid_t crashing = fork();
    ASSERT_GE(crashing, 0);
    // The child stands in for a writer that crashes inside a transaction.
    if (crashing == 0) {
        try {
            // Large enough to spill into the database file before its commit.
            RawSqlite db(source, true);
            // A cache of two pages forces changed pages into the database file before any commit,
            // so the file alone holds half-written data.
            db.Exec("PRAGMA cache_size=2");
            db.Exec("BEGIN");
            db.Exec("UPDATE t SET v = randomblob(100)");
            db.Exec(
                "WITH RECURSIVE c(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
                "INSERT INTO t SELECT i, randomblob(1000) FROM c");
            // The child kills itself so that no rollback or cleanup runs. The catch and _exit keep
            // a failing child from going on as a copy of the test process.
            kill(getpid(), SIGKILL);
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    // Only the child's end is awaited; its status is not checked.
    waitpid(crashing, &status, 0);
    ASSERT_TRUE(fs::exists(source + "-journal")) << "the crash left a hot journal";

    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(IntegrityOf(backup), "ok");
    EXPECT_EQ(RawSqlite(backup).Texts("SELECT count(*) || ' ' || hex(v) FROM t"),
              std::vector<std::string>{"1 " + std::string(200, '0')});
}

TEST_F(SafeOutput, WriterHoldingItsReservedLockDoesNotFailTheBackup) {
    // Read before the writer takes its lock, so these are the committed bytes.
    const std::string committed = ReadFile(source);
    RawSqlite writer(source, true);
    writer.Exec("BEGIN IMMEDIATE");
    writer.Exec("INSERT INTO tag VALUES ('uncommitted')");
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    // The run must not wait for the writer's transaction; under 3 s rules out a long busy wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "no waiting for the writer";
    EXPECT_TRUE(ReadFile(backup) == committed) << "the file as last committed";
    writer.Exec("COMMIT");
}

TEST_F(SafeOutput, BackupCarriesTheSourcesPermissionBits) {
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0644)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::permissions(source, mode);
        // With a mask of 0, the mode of the created file cannot be narrowed by the mask. The old
        // mask is restored right after the run.
        const mode_t oldMask = umask(0);  // the mode must not depend on the mask
        const RunResult run = Run();
        umask(oldMask);
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        // The backup's permission bits equal the source's for each of 0600, 0640 and 0644.
        EXPECT_EQ(fs::status(backup).permissions(), mode);
    }
}

TEST_F(SafeOutput, LinkAtTheBackupNameIsReplacedNotFollowed) {
    const std::string target = program.Path("elsewhere.sq3");
    // A link to a file that does not exist yet, placed at today's backup name.
    fs::create_symlink(target, backup);
    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_FALSE(fs::exists(target)) << "nothing is written where the link pointed";
    // The link itself is replaced by a regular file holding the source's bytes.
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_TRUE(ReadFile(backup) == ReadFile(source));
}

}  // namespace
}  // namespace tunox::fault_test
