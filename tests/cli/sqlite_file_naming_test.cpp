// Source and backup paths that SQLite, left to itself, would read otherwise
// than the file system does: a relative path that begins with "file:" (a
// URI to a library built to take URIs, as Debian's is) and a backup path
// longer than SQLite's own limit of 512 bytes. The backup must be the
// named source's, complete, under the name asked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "database/db_version.h"
#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/temp_directory.h"
#include "support/test_files.h"
#include "support/writer_lock.h"

namespace tunox::test {
namespace {

namespace fs = std::filesystem;

// A small database in `journalMode` ("DELETE", "WAL") holding one row, `tag`.
void MakeDatabase(const std::string& path, const std::string& journalMode, const std::string& tag) {
    RawSqlite db(path, true);
    db.Exec("PRAGMA journal_mode=" + journalMode);
    db.Exec("CREATE TABLE t(v TEXT)");
    db.Exec("INSERT INTO t VALUES ('" + tag + "')");
}

// The first column of `sql` on a backup, read from a copy under a short
// path: no SQLite can open a path as long as some of these backups have.
std::vector<std::string> TextsOf(const std::string& backup, const std::string& sql, const TempDirectory& scratch) {
    const std::string copy = scratch.File("read.sq3");
    WriteFile(copy, ReadFile(backup));
    return RawSqlite(copy).Texts(sql);
}

// `root` followed by folders of up to 100-character names, making a path
// of `name` in the last of exactly `length` bytes; the folders are made.
std::string MakeLongPath(const std::string& root, std::size_t length, const std::string& name = "backup.sq3") {
    std::string folder = root;
    for (char letter = 'a'; folder.size() + 1 + name.size() < length; ++letter)
        folder += "/" + std::string(std::min<std::size_t>(100, length - folder.size() - name.size() - 2), letter);
    fs::create_directories(folder);
    return folder + "/" + name;
}

class RelativeFileColonPath : public ::testing::TestWithParam<const char*> {};

TEST_P(RelativeFileColonPath, NamesTheFileNotAUri) {
    // Under the working directory: the source "file:data/x.sq3" and a
    // decoy "data/x.sq3" that a URI would name, held by a writer so that
    // a run that opens it waits and fails; the backup "file:bk/backup.sq3"
    // beside a folder "bk" that a URI would name.
    ProgramDir program;
    const std::string work = program.root() + "/work";
    fs::create_directories(work + "/file:data");
    fs::create_directories(work + "/data");
    fs::create_directories(work + "/file:bk");
    fs::create_directories(work + "/bk");
    MakeDatabase(work + "/file:data/x.sq3", GetParam(), "right");
    MakeDatabase(work + "/data/x.sq3", GetParam(), "decoy");
    const std::string decoyBytes = ReadFile(work + "/data/x.sq3");
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=file:data/x.sq3\n");
    const WriterLock decoyWriter(work + "/data/x.sq3");

    RunOptions options;
    options.workingDirectory = work;
    const RunResult run = program.Run({"-b", "file:bk/backup.sq3"}, Interleaved(options));
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    ASSERT_TRUE(Exists(work + "/file:bk/backup.sq3")) << run.out;
    EXPECT_EQ(RawSqlite(work + "/file:bk/backup.sq3").Texts("SELECT v FROM t"), std::vector<std::string>{"right"});
    EXPECT_EQ(ListDirectory(work + "/bk"), std::vector<std::string>{});
    EXPECT_TRUE(ReadFile(work + "/data/x.sq3") == decoyBytes);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, RelativeFileColonPath, ::testing::Values("DELETE", "WAL"));

struct LongPathCase {
    const char* journalMode;
    std::size_t length;
};

class LongBackupPath : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongBackupPath, TakesTheBackup) {
    ProgramDir program;
    const TempDirectory scratch;
    MakeDatabase(program.Path("Tunox.sq3"), GetParam().journalMode, "source");
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + program.Path("Tunox.sq3") + "\n");
    const std::string backup = MakeLongPath(program.root() + "/long", GetParam().length);

    const RunResult run = program.Run({"-b", backup}, Interleaved());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    ASSERT_TRUE(Exists(backup)) << run.out;
    EXPECT_EQ(TextsOf(backup, "SELECT v FROM t", scratch), std::vector<std::string>{"source"});
    EXPECT_EQ(ListDirectory(fs::path(backup).parent_path()), std::vector<std::string>{"backup.sq3"});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongBackupPath,
                         ::testing::Values(LongPathCase{"WAL", 700}, LongPathCase{"WAL", 1300},
                                           LongPathCase{"DELETE", 1300}),
                         [](const auto& info) {
                             return std::string(info.param.journalMode) + "_" + std::to_string(info.param.length);
                         });

class LongSourcePath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongSourcePath, WalSourceIsReadWithItsWal) {
    // A WAL source with a row that is committed only in its "-wal", as an
    // application that has it open leaves it: made under a short path and
    // put in place under the long one.
    ProgramDir program;
    const TempDirectory scratch;
    const std::string source = MakeLongPath(program.root() + "/long", GetParam(), "Tunox.sq3");
    ASSERT_EQ(source.size(), GetParam());
    const std::string made = scratch.File("made.sq3");
    {
        RawSqlite db(made, true);
        db.Exec("PRAGMA journal_mode=WAL");
        db.Exec("CREATE TABLE t(v TEXT)");
        db.Exec("INSERT INTO t VALUES ('in the main file')");
        db.Exec("PRAGMA wal_checkpoint");
        db.Exec("PRAGMA wal_autocheckpoint=0");
        db.Exec("INSERT INTO t VALUES ('only in the wal')");
        WriteFile(source, ReadFile(made));
        WriteFile(source + "-wal", ReadFile(made + "-wal"));
    }
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    const std::string backup = program.Path("backup.sq3");

    const RunResult run = program.Run({"-b", backup}, Interleaved());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    ASSERT_TRUE(Exists(backup)) << run.out;
    EXPECT_EQ(RawSqlite(backup).Texts("SELECT v FROM t ORDER BY rowid"),
              (std::vector<std::string>{"in the main file", "only in the wal"}));
}

// 505 bytes: the shortest that SQLite opens no more, leaving no room for
// the "-journal" that it may add.
INSTANTIATE_TEST_SUITE_P(Lengths, LongSourcePath, ::testing::Values(505u, 1300u));

// A server backup is written through SQLite as well: its backup file,
// under both kinds of name.
class ServerBackupFileName : public ::testing::TestWithParam<Server> {};

TEST_P(ServerBackupFileName, IsTheFileAskedFor) {
    const ServerAccess access = ServerFromEnvironment(GetParam());
    const ScratchDatabase database(access, "file_name");
    BuildSourceSchema(*database.Connect(), GetParam(), false);
    const TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini");
    database.WriteIniFile(ini);
    fs::create_directories(dir.File("file:bk"));
    fs::create_directories(dir.File("bk"));

    struct Case {
        const char* what;
        std::string given, backup;
    };
    const std::string longPath = MakeLongPath(dir.File("long"), 1300);
    for (const Case& c : {Case{"relative, beginning with file:", "file:bk/backup.sq3", dir.File("file:bk/backup.sq3")},
                          Case{"1,300 bytes", longPath, longPath}}) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.workingDirectory = dir.Path();
        const RunResult run = RunProgram(BuiltProgram(), {"-i", ini, "-b", c.given}, Interleaved(options));
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        ASSERT_TRUE(Exists(c.backup)) << run.out;
        EXPECT_EQ(TextsOf(c.backup, "SELECT ValText FROM param WHERE ParNr = 1", dir),
                  std::vector<std::string>{DbVersion});
    }
    EXPECT_EQ(ListDirectory(dir.File("bk")), std::vector<std::string>{});

    // A write that fails there names the file by its path (as far as the
    // report of a failure has room for it).
    fs::remove(longPath);
    RunOptions limited;
    limited.fileSizeLimit = 64 * 1024;
    const RunResult run = RunProgram(BuiltProgram(), {"-i", ini, "-b", longPath}, Interleaved(limited));
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_NE(run.out.find("disk I/O error in \"" + dir.File("long") + "/"), std::string::npos) << run.out;
    EXPECT_FALSE(Exists(longPath));
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerBackupFileName, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
