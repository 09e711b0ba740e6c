/*
 * Checks that IncompleteBackupGuard deletes the backup file and its -journal companion when its
 * scope ends without Keep, whether by normal exit or by an exception. It must leave alone a kept
 * file and anything that existed before the guard was built. Each test gets a fresh temporary
 * directory, plus an unconnected connection and query that are handed to the guard.
 */
#include "database/backup/incomplete_backup_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "util/directories.h"

namespace tunox {
namespace {

class IncompleteBackupGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tunox-guard-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place and returns null on failure, so on success the
        // array holds the created directory's name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/260101 Backup.sq3";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    std::string dir_, file_;
    TZConnection connection_;
    // The query is built from the connection's address, so connection_ is declared first and is
    // constructed before it.
    TZQuery query_{&connection_};
};

TEST_F(IncompleteBackupGuardTest, RemovesTheFileAndJournalThatTheRunCreated) {
    {
        IncompleteBackupGuard guard(connection_, query_, file_);
        Touch(file_);
        Touch(file_ + "-journal");
    }
    EXPECT_FALSE(FileExists(file_));
    EXPECT_FALSE(FileExists(file_ + "-journal"));
}

TEST_F(IncompleteBackupGuardTest, KeepsACompleteBackup) {
    {
        IncompleteBackupGuard guard(connection_, query_, file_);
        Touch(file_);
        guard.Keep();
    }
    EXPECT_TRUE(FileExists(file_));
}

// The file exists before the guard is built, so the guard must leave it. The same holds for a
// directory whose name looks like a backup file.
TEST_F(IncompleteBackupGuardTest, NeverRemovesWhatTheRunDidNotCreate) {
    Touch(file_);
    { IncompleteBackupGuard guard(connection_, query_, file_); }
    EXPECT_TRUE(FileExists(file_));

    const std::string folder = dir_ + "/folder.sq3";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    { IncompleteBackupGuard guard(connection_, query_, folder); }
    EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(IncompleteBackupGuardTest, RemovesTheFileWhenAnExceptionLeaves) {
    try {
        IncompleteBackupGuard guard(connection_, query_, file_);
        Touch(file_);
        throw std::runtime_error("copy failed");
    } catch (const std::runtime_error&) {
        // The guard's destructor runs during unwinding, before the handler is entered, so the file
        // is already gone here.
        EXPECT_FALSE(FileExists(file_));  // gone before the report is printed
    }
}

}  // namespace
}  // namespace tunox
