// A run that is stopped by a signal makes no backup, and deletes no older
// backup from then on: the rotation looks for the signal before it begins
// and before each file that it deletes.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/stopped_run.h"
#include "support/test_files.h"
#include "util/app_path.h"
#include "util/temporary_backup_file.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;

struct StopCase {
    const char* what;
    // The file before whose removal the run gets SIGTERM; empty: the run's
    // output pipe has lost its reader before the run begins (SIGPIPE).
    std::string sigtermBefore;
    std::vector<std::string> deleted;  // of the older backups
};

TEST(InterruptedRotation, DeletesNothingOnceTheRunIsStopped) {
    const std::string leftover = FileNameOf(TemporaryBackupFileName("/nightly.sq3", 99999));
    const StopCase cases[] = {
        {"output pipe without a reader", "", {}},
        {"SIGTERM before the rotation begins", leftover, {}},
        {"SIGTERM while the rotation deletes", "old5.sq3", {"old5.sq3"}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramDir program;
        const std::string folder = program.Path("Backups"), backup = folder + "/nightly.sq3";
        WriteFile(program.Path("Tunox.sq3"), SqliteFileBytes("the database"));
        const std::time_t now = std::time(nullptr);
        std::vector<std::string> old;
        for (int day = 1; day <= 5; ++day) {
            old.push_back("old" + std::to_string(day) + ".sq3");
            WriteFile(folder + "/" + old.back(), "older backup");
            SetModificationTime(folder + "/" + old.back(), now - day * 86400);
        }
        // What a killed run of this backup left; the next run removes it
        // before its rotation.
        WriteFile(folder + "/" + leftover, "");

        const std::vector<std::string> arguments{"-b", backup, "-c", "1", "-v"};
        RunResult result;
        if (c.sigtermBefore.empty()) {
            // The reader is gone before the program writes its first line.
            std::vector<std::string> shell{
                "-c", "exec 3> >(head -n 0 >/dev/null); wait $!; \"$@\" >&3; status=$?; exec 3>&-; exit $status",
                "closed-pipe", program.exe()};
            shell.insert(shell.end(), arguments.begin(), arguments.end());
            result = RunProgram("/bin/bash", shell);
        } else {
            ProgramRun run(program.exe(), arguments, StopBeforeRemoving(c.sigtermBefore, Interleaved()));
            ASSERT_TRUE(WaitUntilStopped(run.Pid(), 30s)) << run.Wait().out;
            run.Signal(SIGTERM);
            run.Signal(SIGCONT);
            result = run.Wait();
            EXPECT_NE(result.out.find("interrupted by signal SIGTERM"), std::string::npos) << result.out;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        std::vector<std::string> expected{old.begin(), old.end()};
        for (const std::string& name : c.deleted) expected.erase(std::find(expected.begin(), expected.end(), name));
        std::vector<std::string> remaining = ListDirectory(folder);
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(remaining, expected) << result.out;
    }
}

}  // namespace
}  // namespace tunox::test
