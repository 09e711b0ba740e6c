// The life of a backup's temporary file: what stays and what goes on each
// way out, and the bits it carries while written and once complete.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/temp_directory.h"
#include "support/test_files.h"
#include "util/temporary_backup_file.h"

namespace tunox {
namespace {

namespace fs = std::filesystem;
using test::ListDirectory;
using test::TempDirectory;
using test::WriteFile;

// Suffixes of the companion files written beside the temporary file; every case expects them to go
// along with it.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Keeps only the permission bits; if fstat fails, the failure is recorded and the zeroed struct
// yields 0.
mode_t ModeOf(int fd) {
    struct stat info {};
    EXPECT_EQ(fstat(fd, &info), 0);
    return info.st_mode & 0777;
}

// Each case writes the file and its companions in a fresh folder "bk", then checks, once the
// object is gone, that the close callback saw the file and that the folder, wherever it ended up,
// is empty.
TEST(TemporaryBackupFileLife, AnIncompleteFileGoesWithItsCompanionsWhereverItsFolderWent) {
    struct Case {
        const char* what;
        // Done to the folder (and the file's name) while the file is written.
        std::function<void(const std::string& folder, const std::string& path)> meanwhile;
        // The folder where the leftovers would be.
        const char* folderAfter;
        bool closeFails = false;
    };
    const Case cases[] = {
        {"left in place", [](const std::string&, const std::string&) {}, "bk"},
        {"folder moved", [](const std::string& folder, const std::string&) { fs::rename(folder, folder + "-moved"); },
         "bk-moved"},
        {"an exception leaves, and the close step fails too",
         [](const std::string&, const std::string&) { throw std::runtime_error("the copy failed"); }, "bk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDirectory dir;
        const std::string folder = dir.File("bk");
        test::MakeDirectory(folder);
        bool closedWhileThere = false;
        try {
            TemporaryBackupFile file(folder + "/x.sq3", 0644);
            ASSERT_TRUE(file.Created()) << file.CreateError();
            for (const char* companion : kCompanions) WriteFile(file.Path() + companion, "companion");
            // Built from the folder the case expects after meanwhile, e.g.
            // "<dir>/bk-moved/.x.sq3.<pid>.tmp", and captured by value because it is destroyed
            // before file runs the callback.
            const std::string leftover = dir.File(c.folderAfter) + "/" + fs::path(file.Path()).filename().string();
            // Runs as `file` goes, after the locals declared below it.
            file.CloseBeforeRemoving([&closedWhileThere, leftover, fails = c.closeFails] {
                // Checking existence inside the callback shows that closing comes before removal,
                // at the folder's new place when it was moved.
                closedWhileThere = fs::exists(leftover);
                if (fails) throw std::runtime_error("cannot close");
            });
            // A throw here leaves through the catch below, so file is destroyed during unwinding.
            c.meanwhile(folder, file.Path());
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(closedWhileThere) << "the file is closed before it is removed";
        EXPECT_EQ(ListDirectory(dir.File(c.folderAfter)), std::vector<std::string>{});
    }
}

// Replacing the file at its name makes StillOurs false, and destroying the object must leave the
// replacement untouched.
TEST(TemporaryBackupFileLife, AnotherFileAtItsNameStays) {
    const TempDirectory dir;
    std::string path;
    {
        TemporaryBackupFile file(dir.File("x.sq3"), 0600);
        ASSERT_TRUE(file.Created()) << file.CreateError();
        path = file.Path();
        fs::remove(path);
        WriteFile(path, "somebody else's");
        EXPECT_FALSE(file.StillOurs());
    }
    EXPECT_EQ(test::ReadFile(path), "somebody else's");
}

TEST(TemporaryBackupFileLife, WrittenByItsOwnerAloneAndGivenItsBitsWhenComplete) {
    const TempDirectory dir;
    // Applied at creation, this mask would turn 0640 or 0600 into 0400, so reading 0600 while
    // writing and the exact mode after Commit shows the bits are set explicitly.
    const mode_t oldMask = umask(0277);  // would take the owner's write permission at creation
    for (const mode_t mode : {mode_t{0444}, mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        const std::string backup = dir.File("x.sq3");
        TemporaryBackupFile file(backup, mode);
        ASSERT_TRUE(file.Created()) << file.CreateError();
        EXPECT_EQ(ModeOf(file.Fd()), 0600);
        std::string reason;
        ASSERT_TRUE(file.Commit(&reason)) << reason;
        EXPECT_EQ(fs::status(backup).permissions(), fs::perms(mode));
        // Each pass commits over the previous pass's x.sq3, and no temporary name is left behind.
        EXPECT_EQ(ListDirectory(dir.Path()), std::vector<std::string>{"x.sq3"});
    }
    umask(oldMask);
}

}  // namespace
}  // namespace tunox
