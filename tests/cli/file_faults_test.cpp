// Faults around the files of a run, through the built program, with an
// SQLite source (copied as a file): the backup file's writes failing for
// lack of space, a backup folder that may not be written, a backup path that
// names a directory, and an INI file that another process holds locked. In
// every case the user must get a plain message and exit status 1, nothing
// that existed may be lost, and nothing half written may be left looking
// like a backup.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_files.h"
#include "support/raw_sqlite.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;

bool HasLineStartingWith(const std::string& output, const std::string& start) {
    std::size_t pos = 0;
    for (std::size_t end; (end = output.find('\n', pos)) != std::string::npos; pos = end + 1)
        if (std::string_view(output).substr(pos, end - pos).starts_with(start)) return true;
    return false;
}

// A program directory with an SQLite source database beside the program and
// an INI file that names it, and a backup folder with two older backups.
class FileFaults : public ::testing::Test {
protected:
    void SetUp() override {
        source = program.Path("Tunox.sq3");
        sourceBytes = test::SqliteFileBytes("source", 25000);
        WriteFile(source, sourceBytes);
        WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
        backups = program.Path("Backups");
        fs::create_directory(backups);
        WriteFile(backups + "/200101 Backup.sq3", SomeBytes(4096, 2));
        WriteFile(backups + "/200102 Backup.sq3", SomeBytes(4096, 3));
        before = FolderContent(backups);
    }

    std::string TodaysBackup() const { return backups + "/" + DatedBackupName(); }

    // The older backups are exactly as they were, and nothing was added.
    void ExpectBackupFolderUntouched() const { EXPECT_EQ(FolderContent(backups), before); }

    ProgramDir program;
    std::string source, sourceBytes, backups;
    std::vector<std::pair<std::string, std::string>> before;
};

TEST_F(FileFaults, CopySucceedsWithoutFaults) {
    // The baseline of the cases below: the same set-up gives a good backup.
    const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved());
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(ReadFile(TodaysBackup()), sourceBytes);
    EXPECT_FALSE(fs::exists(backups + "/." + DatedBackupName() + ".lock")) << "the lock file is removed";
}

TEST_F(FileFaults, WritesFailingForLackOfSpaceLeaveNoFile) {
    RunOptions options;
    options.fileSizeLimit = 64 * 1024;  // the copy stops with EFBIG part way
    const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved(options));
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(HasLineStartingWith(run.out, "Error: Cannot copy the database file")) << run.out;
    EXPECT_NE(run.out.find("File too large"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(TodaysBackup())) << "a partial copy must not stay behind";
    ExpectBackupFolderUntouched();
    EXPECT_EQ(ReadFile(source), sourceBytes);
}

TEST_F(FileFaults, ReadOnlyBackupFolderGivesAnErrorAndKeepsOlderBackups) {
    const UnwritableFolder readOnly(backups);
    RecordProperty("read_only_by", readOnly.How());
    std::cout << "backup folder made read-only by: " << readOnly.How() << std::endl;
    // -c 1 asks the rotation to delete one of the two older backups; it
    // cannot, and the copy cannot create its file.
    const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "1"}, Interleaved(readOnly.Options()));
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(HasLineStartingWith(run.out, "Error: Cannot copy the database file")) << run.out;
    // The backup is made under a temporary name beside it.
    EXPECT_NE(run.out.find("cannot create \"" + backups + "/." + DatedBackupName() + "."), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(TodaysBackup()));
    ExpectBackupFolderUntouched();
}

TEST_F(FileFaults, BackupPathNamingADirectoryIsNotRemovedOrFilled) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string directory;  // what the final backup name turns out to be
        std::string workingDirectory;
    };
    const std::string elsewhere = program.Path("elsewhere");
    fs::create_directory(elsewhere);
    const Case cases[] = {
        // The dated default name is taken by a directory.
        {"default name", {}, program.Path("Backup/" + DatedBackupName()), ""},
        // "x" is no folder, so ".sq3" is appended: that name is a directory.
        {"x", {"-b", program.Path("x")}, program.Path("x.sq3"), elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.directory);
        WriteFile(c.directory + "/keep.txt", "kept");
        RunOptions options;
        options.workingDirectory = c.workingDirectory;
        const RunResult run = RunProgram(program.exe(), c.arguments, Interleaved(options));
        EXPECT_EQ(run.exitStatus, 1) << run.out;
        EXPECT_TRUE(HasLineStartingWith(run.out, "Error: Cannot copy the database file")) << run.out;
        EXPECT_NE(run.out.find("Is a directory"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::is_directory(c.directory));
        EXPECT_EQ(ReadFile(c.directory + "/keep.txt"), "kept");
    }
}

// Holds an flock on a file from a process of its own until destroyed.
class LockingProcess {
public:
    LockingProcess(const std::string& path, int operation) {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && flock(fd, operation) == 0 ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char ok = '0';
        if (read(ready[0], &ok, 1) != 1 || ok != '1') throw std::runtime_error("cannot lock " + path);
        close(ready[0]);
    }
    ~LockingProcess() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

private:
    pid_t pid_ = -1;
};

TEST_F(FileFaults, IniFileLockedByAnotherProcessStopsTheRunPlainly) {
    const std::string ini = program.Path("Tunox.ini");
    const LockingProcess holder(ini, LOCK_EX);
    const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "1"}, Interleaved());
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(HasLineStartingWith(run.out, "Exception at ")) << run.out;
    EXPECT_NE(run.out.find("EFOpenError:\nUnable to open file \"" + ini + "\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("AutoBackup"), std::string::npos) << "nothing after the INI step may run";
    ExpectBackupFolderUntouched();
    EXPECT_FALSE(fs::exists(program.Path("Backup")));
}

TEST_F(FileFaults, IniRewriteBlockedByAReaderLeavesTheFileAsItWas) {
    // A first INI file in an 8-bit code page that redirects to an existing
    // one is rewritten in UTF-8; another process reading it (a shared lock)
    // makes the rewrite fail: the file must stay exactly as it was, the
    // failure is said, and the backup goes on.
    const std::string first = program.Path("Tunox.ini");
    const std::string target = program.Path("Real.ini");
    WriteFile(target, "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    const std::string latin1 = "[Programm]\nIniLocation=" + target + "\n; M\xfcller\n";
    WriteFile(first, latin1);
    const LockingProcess reader(first, LOCK_SH);
    const RunResult run = RunProgram(program.exe(), {"-b", backups}, Interleaved());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_NE(run.out.find("EFCreateError:\nUnable to create file \"" + first + "\""), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(first), latin1);
    EXPECT_EQ(ReadFile(TodaysBackup()), sourceBytes);
}

}  // namespace
}  // namespace tunox::fault_test
