// The SQLite file copy at its edges: a source that something writes without
// SQLite's locking while it is copied (cut short, or another database copied
// over it), which must fail the run and keep the older backup; a WAL source
// copied without SQLite (which cannot read it in its read-only folder) that
// a writer opens meanwhile, which must fail the run as well; and a
// read-only source of an unprivileged user, whose backup must carry its
// read-only bits.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/fault_files.h"
#include "support/raw_sqlite.h"
#include "util/temporary_backup_file.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;
using test::IntegrityOf;
using test::RawSqlite;
using test::SqliteFileBytes;

// A rollback-journal database of `megabytes` MB of random blobs: large
// enough that its copy takes several chunks.
void MakeLargeDatabase(const std::string& path, int megabytes) {
    RawSqlite db(path, true);
    db.Exec("PRAGMA journal_mode=DELETE");
    db.Exec("CREATE TABLE t(b BLOB)");
    db.Exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(megabytes) +
            ") INSERT INTO t SELECT randomblob(1048576) FROM c");
}

off_t SizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether the process has stopped (on SIGSTOP): the state in its stat line.
bool HasStopped(pid_t pid) {
    std::string stat;
    try {
        stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return false;
    }
    const std::size_t end = stat.rfind(')');  // after the command name, which may hold anything
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// Stops `run` (SIGSTOP) inside its byte copy: once its temporary file holds
// data, and before it holds the whole source. False, with the run left
// going, when the copy was done before it could be stopped.
bool StopInsideTheCopy(ProgramRun& run, const std::string& backup, off_t sourceSize) {
    const std::string temporary = TemporaryBackupFileName(backup, run.Pid());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && !run.Finished()) {
        if (SizeOf(temporary) <= 0) continue;
        run.Signal(SIGSTOP);
        // The stop takes effect once the chunk being copied is written.
        while (!HasStopped(run.Pid()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        if (HasStopped(run.Pid()) && SizeOf(temporary) < sourceSize) return true;
        run.Signal(SIGCONT);
        return false;
    }
    return false;
}

TEST(SQLiteCopyEdges, SourceWrittenWithoutLockingDuringTheCopyFailsTheRunAndKeepsTheOlderBackup) {
    ProgramDir program;
    const std::string source = program.Path("Tunox.sq3"), pristine = program.Path("pristine.sq3"),
                      other = program.Path("other.sq3"), backups = program.Path("Backups");
    MakeLargeDatabase(pristine, 64);
    MakeLargeDatabase(other, 64);  // the same shape and length, other blobs
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    fs::create_directory(backups);
    const std::string backup = backups + "/" + DatedBackupName();

    struct Case {
        const char* what;
        std::function<void()> write;  // done to the source while the copy is stopped
        std::string reason;
    };
    const Case cases[] = {
        {"cut short", [&] { fs::resize_file(source, fs::file_size(source) / 4); },
         "the file being copied ended after "},
        {"another database copied over it", [&] { fs::copy_file(other, source, fs::copy_options::overwrite_existing); },
         "\"" + source + "\" was written while it was being copied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stopped = false;
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            fs::copy_file(pristine, source, fs::copy_options::overwrite_existing);
            WriteFile(backup, SqliteFileBytes("today's earlier backup"));
            ProgramRun run(program.exe(), {"-b", backups}, Interleaved());
            stopped = StopInsideTheCopy(run, backup, SizeOf(source));
            if (!stopped) {
                run.Wait();
                continue;
            }
            c.write();
            run.Signal(SIGCONT);
            const RunResult result = run.Wait();
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_NE(result.out.find("\nError: Cannot copy the database file \"" + source + "\": "), std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
            EXPECT_TRUE(ReadFile(backup) == SqliteFileBytes("today's earlier backup")) << "the older backup stays";
            EXPECT_EQ(test::ListDirectory(backups), std::vector<std::string>{DatedBackupName()})
                << "no temporary file stays";
        }
        EXPECT_TRUE(stopped) << "the copy never could be stopped in its middle";
    }
}

TEST(SQLiteCopyEdges, ClosedWalSourceInAReadOnlyFolderFailsWhenAWriterBeginsDuringTheCopy) {
    // SQLite cannot read this source here (it cannot make its "-shm"), so
    // its main file is copied as it is, which holds only while no writer
    // opens it: a writer's first step is to make the "-wal". As root the
    // run is made as nobody, whom the folder's bits stop.
    ProgramDir program;
    const std::string data = program.Path("data"), backups = program.Path("Backups");
    const std::string source = data + "/Tunox.sq3", backup = backups + "/" + DatedBackupName();
    fs::create_directory(data);
    fs::create_directory(backups);
    MakeLargeDatabase(source, 64);
    RawSqlite(source, true).Exec("PRAGMA journal_mode=WAL");
    ASSERT_FALSE(fs::exists(source + "-wal"));
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    fs::permissions(source, fs::perms(0644));
    fs::permissions(backups, fs::perms::all);
    fs::permissions(data, fs::perms(0555));
    RunOptions options;
    options.asNobody = geteuid() == 0;

    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        ProgramRun run(program.exe(), {"-b", backups}, Interleaved(options));
        stopped = StopInsideTheCopy(run, backup, SizeOf(source));
        if (!stopped) {
            run.Wait();
            fs::remove(backup);
            continue;
        }
        fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
        WriteFile(source + "-wal", "");
        fs::permissions(data, fs::perms::owner_write, fs::perm_options::remove);
        run.Signal(SIGCONT);
        const RunResult result = run.Wait();
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find("\nError: Cannot copy the database file \"" + source + "\": \"" + source +
                                  "-wal\" appeared while \"" + source + "\" was being copied\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(test::ListDirectory(backups), std::vector<std::string>{}) << "no backup, no temporary file";
    }
    EXPECT_TRUE(stopped) << "the copy never could be stopped in its middle";
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
}

TEST(SQLiteCopyEdges, ReadOnlySourceOfAnUnprivilegedUserIsBackedUpWritableByItsOwner) {
    // As root the run is made as nobody, whom the source and both folders
    // belong to; permission bits do not stop root.
    const bool asNobody = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    ASSERT_TRUE(!asNobody || nobody != nullptr);
    for (const char* journalMode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journalMode);
        ProgramDir program;
        const std::string data = program.Path("data"), backups = program.Path("Backups");
        const std::string source = data + "/Tunox.sq3", backup = backups + "/" + DatedBackupName();
        fs::create_directory(data);
        fs::create_directory(backups);
        {
            RawSqlite db(source, true);
            db.Exec(std::string("PRAGMA journal_mode=") + journalMode);
            db.Exec("CREATE TABLE t(i INTEGER)");
            db.Exec("INSERT INTO t VALUES (1), (2), (3)");
        }
        WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
        for (const std::string& path : {data, source, backups}) {
            if (asNobody) {
                ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
            }
        }
        fs::permissions(source, fs::perms(0444));

        RunOptions options;
        options.asNobody = asNobody;
        const RunResult run = RunProgram(program.exe(), {"-b", backups}, Interleaved(options));
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_EQ(fs::status(backup).permissions(), fs::perms(0644)) << "the source's bits and its owner's write";
        EXPECT_EQ(IntegrityOf(backup), "ok");
        EXPECT_EQ(RawSqlite(backup).Texts("SELECT group_concat(i) FROM t"), std::vector<std::string>{"1,2,3"});
    }
}

}  // namespace
}  // namespace tunox::fault_test
