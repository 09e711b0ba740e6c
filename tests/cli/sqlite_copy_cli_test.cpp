// The backup of an SQLite source: a byte-for-byte copy, and a failed copy
// said plainly, with no incomplete backup left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/password_c_text.h"
#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

class SQLiteCopy : public testing::Test {
protected:
    // The backup's path is the bk folder plus today's date and " Backup.sq3", and the folder is
    // made before any run, so each test starts with an empty backup folder.
    SQLiteCopy() : backup_(prog_.root() + "/bk/" + TodayYymmdd() + " Backup.sq3") {
        MakeDirectory(prog_.root() + "/bk");
    }
    // The backup folder always comes first as "-b"; extra arguments follow it, and options such as
    // a file size limit pass straight to the run.
    RunResult Run(std::vector<std::string> extra = {}, const RunOptions& options = {}) const {
        std::vector<std::string> args{"-b", prog_.root() + "/bk"};
        args.insert(args.end(), extra.begin(), extra.end());
        return prog_.Run(args, options);
    }
    // A failed copy: the lines of the run, the error naming the database.
    void ExpectCopyError(const RunResult& run, const std::string& database, const std::string& reason) const {
        EXPECT_EQ(run.exitStatus, 1);
        const std::vector<std::string> lines = run.Lines();
        ASSERT_EQ(lines.size(), 4u) << run.out;
        EXPECT_EQ(lines[1], "AutoBackup: " + backup_);
        EXPECT_TRUE(lines[2].starts_with("Error: ")) << lines[2];
        EXPECT_NE(lines[2].find("\"" + database + "\""), std::string::npos) << lines[2];
        EXPECT_TRUE(lines[2].ends_with(reason)) << lines[2];
        EXPECT_EQ(lines[3], "AutoBackup finish.");
    }

    ProgramDir prog_;
    const std::string backup_;
};

TEST_F(SQLiteCopy, BackupIsByteIdenticalAndCarriesTheTimeOfTheCopy) {
    const std::string content = SqliteFileBytes("three megabytes", 80000);
    WriteFile(prog_.Path("Tunox.sq3"), content);
    // The source is dated far in the past, so the backup's time shows whether it was set at the
    // copy or taken over from the source.
    SetModificationTime(prog_.Path("Tunox.sq3"), 1000000000);
    const std::time_t start = std::time(nullptr);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    // Compared with == rather than EXPECT_EQ, so a failure does not print megabytes of file
    // content.
    EXPECT_TRUE(ReadFile(backup_) == content);
    struct stat info {};
    ASSERT_EQ(stat(backup_.c_str(), &info), 0);
    // One second of slack covers the start time being read before the copy within the same second.
    EXPECT_GE(info.st_mtime, start - 1);
}

TEST_F(SQLiteCopy, EmptyDatabaseGivesEmptyBackup) {
    WriteFile(prog_.Path("Tunox.sq3"), "");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(Exists(backup_));
    EXPECT_EQ(ReadFile(backup_), "");
}

TEST_F(SQLiteCopy, MissingDatabase) {
    const RunResult run = Run();
    ExpectCopyError(run, prog_.Path("Tunox.sq3"), ": No such file or directory");
    EXPECT_FALSE(Exists(backup_));
}

TEST_F(SQLiteCopy, EmptyDatabaseSetting) {
    WriteFile(prog_.Path("Tunox.ini"), "[DB]\nDatabase=\n");
    const RunResult run = Run();
    // An empty Database= setting is used as it stands: the error names "" and the system reports
    // no such file.
    ExpectCopyError(run, "", ": No such file or directory");
    EXPECT_FALSE(Exists(backup_));
}

TEST_F(SQLiteCopy, DatabaseThatIsAFolder) {
    MakeDirectory(prog_.Path("Tunox.sq3"));
    const RunResult run = Run();
    ExpectCopyError(run, prog_.Path("Tunox.sq3"), ": Is a directory");
    EXPECT_FALSE(Exists(backup_));
}

TEST_F(SQLiteCopy, CopyThatBreaksOffLeavesNoIncompleteBackup) {
    const std::string rollback = SqliteFileBytes("a megabyte", 25000);
    // The same database in WAL mode, as a clean close leaves it (no "-wal"):
    // its header's read and write versions are 2.
    std::string wal = rollback;
    wal[18] = wal[19] = 2;
    struct Case {
        const char* journal;
        // A reference is enough here because both contents outlive the loop.
        const std::string& content;
    };
    // A rollback-journal source and a WAL source must fail in the same way and leave no backup.
    for (const Case& c : {Case{"rollback journal", rollback}, Case{"WAL", wal}}) {
        SCOPED_TRACE(c.journal);
        WriteFile(prog_.Path("Tunox.sq3"), c.content);
        RunOptions limited;
        limited.fileSizeLimit = 64 * 1024;  // writing beyond this fails with "File too large"
        const RunResult run = Run({}, limited);
        ExpectCopyError(run, prog_.Path("Tunox.sq3"), ": File too large");
        EXPECT_FALSE(Exists(backup_));
    }
}

TEST_F(SQLiteCopy, BackupNamedLikeTheDatabaseLeavesTheDatabaseIntact) {
    const std::string content = SqliteFileBytes("the database", 2000);
    WriteFile(prog_.Path("Tunox.sq3"), content);
    // The backup is named like the database once by its full path and once by its bare name; each
    // time the run fails with an error naming the database, whose bytes stay unchanged.
    for (const std::string& given : {prog_.Path("Tunox.sq3"), std::string("Tunox.sq3")}) {
        SCOPED_TRACE(given);
        const RunResult run = prog_.Run({"-b", given, "-c", "1"});
        EXPECT_EQ(run.exitStatus, 1);
        const std::vector<std::string> lines = run.Lines();
        ASSERT_EQ(lines.size(), 4u) << run.out;
        EXPECT_TRUE(lines[2].starts_with("Error: ")) << lines[2];
        EXPECT_NE(lines[2].find(prog_.Path("Tunox.sq3")), std::string::npos) << lines[2];
        EXPECT_TRUE(ReadFile(prog_.Path("Tunox.sq3")) == content);
    }
}

TEST_F(SQLiteCopy, ThePasswordNeverAppears) {
    WriteFile(prog_.Path("Tunox.sq3"), SqliteFileBytes("db"));
    const std::string secret = "S3cr3t-Pw";
    const std::string scrambled = MakePasswordC(secret);
    // The settings cover the plain and scrambled password for the default setup, for MySQL and
    // PostgreSQL servers on port 1 where the connect fails, and for Firebird.
    for (const std::string& ini :
         {"[DB]\nPassword=" + secret + "\n", "[DB]\nPasswordC=" + scrambled + "\n",
          "[DB]\nProtocol=mysql\nHostName=127.0.0.1\nPort=1\nUser=u\nPassword=" + secret + "\n",
          "[DB]\nProtocol=postgresql\nHostName=127.0.0.1\nPort=1\nUser=u\nPasswordC=" + scrambled + "\n",
          "[DB]\nProtocol=firebird\nPassword=" + secret + "\n"}) {
        SCOPED_TRACE(ini);
        WriteFile(prog_.Path("Tunox.ini"), ini);
        // Each setup runs once plainly and once with "-v", and neither output stream may hold the
        // secret.
        for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"-v"}}) {
            const RunResult run = Run(extra);
            EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace tunox::test
