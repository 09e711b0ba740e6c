// A WAL-mode SQLite source in a folder that the backup's user may only
// read: SQLite cannot read such a database without its shared-memory file
// "-shm", which it cannot make there. Closed cleanly (no "-wal", the state
// at night with the application closed) the main file is the whole
// database, and the backup is made from it; with a "-wal" the run says
// why it cannot be made.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/fault_files.h"
#include "support/raw_sqlite.h"

namespace tunox::fault_test {
namespace {

using test::RawSqlite;

// How the source's folder is made read-only for the run.
enum class ReadOnlyBy { UnwritableFolder, AnotherUsersFolder };

class ReadOnlyWalSource : public ::testing::TestWithParam<ReadOnlyBy> {
protected:
    ReadOnlyWalSource() {
        fs::create_directory(data_);
        fs::create_directory(backups_);
        fs::permissions(backups_, fs::perms::all);  // for the run as another user
        WriteFile(program_.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source_ + "\n");
    }
    ~ReadOnlyWalSource() override {
        std::error_code ignored;
        fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    // Runs the program with the data folder read-only for it.
    RunResult RunWithReadOnlyFolder() {
        if (GetParam() == ReadOnlyBy::UnwritableFolder) {
            const UnwritableFolder readOnly(data_);
            // The immutable attribute stops root too, with its own error.
            if (readOnly.How().starts_with("immutable")) reason_ = "Operation not permitted";
            return RunProgram(program_.exe(), {"-b", backups_}, Interleaved(readOnly.Options()));
        }
        // The application's folder, which the backup's user may read: as
        // root the run is made as nobody, whom the bits stop.
        fs::permissions(data_, fs::perms(0755));
        RunOptions options;
        options.asNobody = geteuid() == 0;
        if (!options.asNobody) fs::permissions(data_, fs::perms(0555));
        return RunProgram(program_.exe(), {"-b", backups_}, Interleaved(options));
    }

    ProgramDir program_;
    const std::string data_ = program_.Path("data"), backups_ = program_.Path("Backups");
    const std::string source_ = data_ + "/Tunox.sq3", backup_ = backups_ + "/" + DatedBackupName();
    // Why the run cannot make a file in the data folder.
    std::string reason_ = "Permission denied";
};

TEST_P(ReadOnlyWalSource, ClosedCleanlyIsBackedUpByteForByte) {
    // Alone, or with the "-shm" of an earlier session left beside it (no
    // "-wal": a stale index of no log, which SQLite still will not read
    // without making the "-wal").
    for (const bool staleShm : {false, true}) {
        SCOPED_TRACE(staleShm ? "a stale -shm beside it" : "alone");
        for (const std::string& file : {source_, source_ + "-shm", backup_}) fs::remove(file);
        {
            RawSqlite db(source_, true);
            db.Exec("PRAGMA journal_mode=WAL");
            db.Exec("CREATE TABLE t(i INTEGER)");
            db.Exec("INSERT INTO t VALUES (1), (2), (3)");
            if (staleShm) fs::copy_file(source_ + "-shm", program_.Path("saved.sq3-shm"));
        }
        if (staleShm) fs::rename(program_.Path("saved.sq3-shm"), source_ + "-shm");
        fs::permissions(source_, fs::perms(0644));
        ASSERT_FALSE(fs::exists(source_ + "-wal"));
        const std::string sourceBytes = ReadFile(source_);
        const std::vector<std::string> dataFiles = test::ListDirectory(data_);

        const RunResult run = RunWithReadOnlyFolder();
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        ASSERT_TRUE(fs::exists(backup_)) << run.out;
        EXPECT_TRUE(ReadFile(backup_) == sourceBytes);
        EXPECT_EQ(RawSqlite(backup_).Texts("SELECT group_concat(i) FROM t"), std::vector<std::string>{"1,2,3"});
        EXPECT_EQ(test::ListDirectory(data_), dataFiles);
        fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_P(ReadOnlyWalSource, WithAWalFileSaysThatItsSharedMemoryFileCannotBeMade) {
    // Rows committed only in the "-wal": the state that a crash of the
    // application leaves, its "-shm" since removed.
    {
        RawSqlite db(source_, true);
        db.Exec("PRAGMA journal_mode=WAL");
        db.Exec("PRAGMA wal_autocheckpoint=0");
        db.Exec("CREATE TABLE t(i INTEGER)");
        db.Exec("INSERT INTO t VALUES (1), (2), (3)");
        fs::copy_file(source_, program_.Path("saved.sq3"));
        fs::copy_file(source_ + "-wal", program_.Path("saved.sq3-wal"));
    }
    fs::rename(program_.Path("saved.sq3"), source_);
    fs::rename(program_.Path("saved.sq3-wal"), source_ + "-wal");
    for (const std::string& file : {source_, source_ + "-wal"}) fs::permissions(file, fs::perms(0644));
    ASSERT_FALSE(fs::exists(source_ + "-shm"));

    const RunResult run = RunWithReadOnlyFolder();
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_NE(run.out.find("\nError: Cannot copy the database file \"" + source_ + "\": \"" + source_ +
                           "-shm\" cannot be created: " + reason_ + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(backup_));
    EXPECT_EQ(test::ListDirectory(backups_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyWalSource,
                         ::testing::Values(ReadOnlyBy::UnwritableFolder, ReadOnlyBy::AnotherUsersFolder),
                         [](const auto& info) {
                             return info.param == ReadOnlyBy::UnwritableFolder ? "Unwritable" : "AnotherUsers";
                         });

}  // namespace
}  // namespace tunox::fault_test
