// The backups of a read-only SQLite source, made by a user other than root:
// the rotation of later runs must be able to delete them, while a read-only
// file that the program did not make still ends the rotation.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ReadOnlySourceRotation, LaterRunsDeleteTheBackupsOfAReadOnlySource) {
    // As root the runs are made as nobody, whom the source and the folders
    // belong to; permission bits do not stop root.
    const bool asNobody = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    ASSERT_TRUE(!asNobody || nobody != nullptr);
    struct Case {
        const char* what;
        mode_t source, backup;
    };
    for (const Case c : {Case{"0444", 0444, 0644}, Case{"0400", 0400, 0600}, Case{"0440", 0440, 0640}}) {
        SCOPED_TRACE(std::string("source mode ") + c.what);
        const ProgramDir program;
        const std::string data = program.Path("data"), folder = program.Path("Backups");
        const std::string source = data + "/Tunox.sq3";
        MakeDirectory(data);
        MakeDirectory(folder);
        WriteFile(source, SqliteFileBytes("read-only source"));
        WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
        for (const std::string& path : {data, source, folder}) {
            if (asNobody) {
                ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
            }
        }
        ASSERT_EQ(chmod(source.c_str(), c.source), 0);
        RunOptions options;
        options.asNobody = asNobody;
        const auto run = [&](const std::string& name) {
            return program.Run({"-b", folder + "/" + name, "-c", "1"}, options);
        };

        const std::time_t now = std::time(nullptr);
        for (const auto& [name, daysOld] : {std::pair{"first.sq3", 2}, std::pair{"second.sq3", 1}}) {
            const RunResult made = run(name);
            ASSERT_EQ(made.exitStatus, 0) << made.out;
            EXPECT_EQ(PermissionBits(folder + "/" + name), c.backup);
            SetModificationTime(folder + "/" + name, now - daysOld * 86400);
        }
        const RunResult third = run("third.sq3");
        EXPECT_EQ(third.exitStatus, 0) << third.out;
        EXPECT_EQ(third.out.find("W: Cannot delete"), std::string::npos) << third.out;
        EXPECT_FALSE(Exists(folder + "/first.sq3")) << "the oldest backup stays";
        EXPECT_TRUE(Exists(folder + "/second.sq3"));

        // A read-only file that the program did not make still ends it.
        const std::string foreign = folder + "/foreign.sq3";
        WriteFile(foreign, "made by someone else");
        if (asNobody) {
            ASSERT_EQ(chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(chmod(foreign.c_str(), 0444), 0);
        SetModificationTime(foreign, now - 3 * 86400);
        const RunResult fourth = run("fourth.sq3");
        EXPECT_EQ(fourth.exitStatus, 0) << fourth.out;
        EXPECT_NE(fourth.out.find("W: Cannot delete \"ReadOnly\" file: " + foreign + "\n"), std::string::npos)
            << fourth.out;
        EXPECT_TRUE(Exists(foreign) && Exists(folder + "/second.sq3"));
    }
}

}  // namespace
}  // namespace tunox::test
