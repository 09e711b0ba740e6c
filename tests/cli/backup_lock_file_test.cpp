// The hidden files beside a backup while a run writes it: its lock file and
// its temporary file. Whatever stands at the lock's name, a run never writes
// without holding the lock; and every backup name that the file system
// accepts can be backed up, locked, and cleaned up after a killed run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <thread>

#include "support/fault_files.h"
#include "support/sqlite_source_program.h"
#include "support/writer_lock.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;
using test::WriterLock;

class BackupLockFile : public ::testing::Test, public test::SqliteSourceProgram {
protected:
    // The names in the backup folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(BackupLockFile, WhatCannotBeTheLockStopsTheRunUntouched) {
    const std::string backup = folder + "/x.sq3";
    const std::string lock = folder + "/.x.sq3.lock";
    const std::string elsewhere = program.Path("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"link to nothing", [&] { fs::create_symlink(elsewhere, lock); },
         "\"" + lock + "\" is a symbolic link, not a lock file"},
        {"link to a file",
         [&] {
             WriteFile(elsewhere, "someone's file");
             fs::create_symlink(elsewhere, lock);
         },
         "\"" + lock + "\" is a symbolic link, not a lock file"},
        {"folder", [&] { fs::create_directory(lock); }, "\"" + lock + "\" is not a regular file"},
        {"pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }, "\"" + lock + "\" is not a regular file"},
        // Left by a run of another user.
        {"lock file this run may not open",
         [&] {
             WriteFile(lock, "");
             fs::permissions(lock, fs::perms::none);
         },
         "cannot open \"" + lock + "\": Permission denied"},
    };
    // Permission bits do not stop root: the runs are made by an unprivileged
    // user then.
    RunOptions options = Interleaved();
    options.asNobody = geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);  // so that only the lock stands in the way
        fs::remove(elsewhere);
        WriteFile(backup, "older backup of the same name");
        c.make();
        const RunResult run = RunProgram(program.exe(), {"-b", backup, "-c", "1"}, options);
        EXPECT_EQ(run.exitStatus, 1) << run.out;
        EXPECT_NE(run.out.find("Error: The backup file \"" + backup + "\" cannot be locked: " + c.reason +
                               "; this run stops.\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("AutoBackup"), std::string::npos) << run.out;
        EXPECT_EQ(Names(), (std::vector<std::string>{".x.sq3.lock", "x.sq3"})) << "nothing written, nothing removed";
        EXPECT_TRUE(ReadFile(backup) == "older backup of the same name") << "the older backup stays as it was";
        if (fs::is_regular_file(elsewhere)) {
            EXPECT_EQ(ReadFile(elsewhere), "someone's file");
        }
    }
}

// Names up to the file system's limit: the longest whose hidden files carry
// the whole name, the lengths at which the temporary name and then the lock
// name would pass the limit, and the limit itself.
class LongBackupName : public BackupLockFile, public ::testing::WithParamInterface<std::size_t> {
protected:
    // "<folder>/<n bytes ending in .sq3>", in two-byte characters where the
    // length allows, as names in most languages but English have them.
    std::string Backup() const {
        const std::size_t length = GetParam();
        std::string name;
        while (name.size() + 4 + 2 <= length) name += "\xC3\xA4";  // ä
        name.append(length - 4 - name.size(), 'a');
        return folder + "/" + name + ".sq3";
    }
};

TEST_P(LongBackupName, IsBackedUpLockedAndCleanedUpAfterAKilledRun) {
    const std::string backup = Backup();
    ASSERT_EQ(fs::path(backup).filename().string().size(), GetParam());
    {
        // A run held inside its copy holds the lock: a second run for the
        // name stops; then the first is killed and leaves its files behind.
        WriterLock writer(source);
        ProgramRun first(program.exe(), {"-b", backup}, Interleaved());
        ASSERT_TRUE(first.WaitForLine("AutoBackup: " + backup, 10s)) << first.Wait().out;
        const RunResult second = RunProgram(program.exe(), {"-b", backup}, Interleaved());
        EXPECT_EQ(second.exitStatus, 1) << second.out;
        EXPECT_NE(second.out.find("Error: The backup file \"" + backup +
                                  "\" is being written by another run of TunoxBackup; this run stops."),
                  std::string::npos)
            << second.out;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (Names().size() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        first.Signal(SIGKILL);
        EXPECT_EQ(first.Wait().signal, SIGKILL);
    }
    const std::vector<std::string> leftovers = Names();
    ASSERT_EQ(leftovers.size(), 2u) << "the killed run's lock and temporary files";
    for (const std::string& name : leftovers) {
        EXPECT_TRUE(name.starts_with('.')) << name;
        EXPECT_LE(name.size(), std::size_t{NAME_MAX}) << name;
    }

    // The next run in the folder removes them; then the name is backed up.
    const RunResult other = RunProgram(program.exe(), {"-b", folder + "/other.sq3"}, Interleaved());
    EXPECT_EQ(other.exitStatus, 0) << other.out;
    EXPECT_EQ(Names(), std::vector<std::string>{"other.sq3"});
    const RunResult run = RunProgram(program.exe(), {"-b", backup}, Interleaved());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    std::vector<std::string> expected{fs::path(backup).filename().string(), "other.sq3"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(ReadFile(backup) == sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongBackupName, ::testing::Values(231, 232, 246, 250, 251, NAME_MAX));

}  // namespace
}  // namespace tunox::fault_test
