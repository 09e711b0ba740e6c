// The backup file name from option b (or the dated default) and the folder
// it goes into.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Each test gets its own program folder holding a Tunox.sq3 made from SqliteFileBytes("the
// database"). A written backup is checked by comparing its bytes with that same call.
class BackupName : public testing::Test {
protected:
    BackupName() { WriteFile(prog_.Path("Tunox.sq3"), SqliteFileBytes("the database")); }

    // Runs with `args` and returns the name of the "AutoBackup: " line.
    std::string BackupOf(const std::vector<std::string>& args, const RunOptions& options = {}) {
        const RunResult run = prog_.Run(args, options);
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        // The name is the text after the 12-character prefix of the first such line. Without one,
        // the failure is recorded and an empty string is returned, so the caller's comparison
        // fails too.
        for (const std::string& line : run.Lines())
            if (line.starts_with("AutoBackup: ")) return line.substr(12);
        ADD_FAILURE() << "no AutoBackup line in:\n" << run.out;
        return {};
    }

    ProgramDir prog_;
    // The name a run is expected to choose when given a folder or nothing, computed once per
    // fixture from TodayYymmdd().
    const std::string dated_ = TodayYymmdd() + " Backup.sq3";
};

TEST_F(BackupName, Rules) {
    const std::string root = prog_.root();
    MakeDirectory(root + "/existing");
    struct Case {
        std::string given;
        std::string expected;
        const char* why;
    };
    // An existing folder, or any text ending in a slash or backslash, gets the dated name inside
    // it and is created when missing. Otherwise .sq3 is appended unless the last extension already
    // is .sq3 in any letter case, and a dot in a folder name is no extension.
    const Case cases[] = {
        {root + "/existing", root + "/existing/" + dated_, "existing folder: dated name inside"},
        {root + "/existing/", root + "/existing/" + dated_, "existing folder with trailing slash"},
        {root + "/nofolder", root + "/nofolder.sq3", "missing folder: .sq3 appended"},
        {root + "/x.SQ3", root + "/x.SQ3", "extension .sq3 in capitals kept"},
        {root + "/x.Sq3", root + "/x.Sq3", "extension .sq3 in mixed case kept"},
        {root + "/x.db", root + "/x.db.sq3", "other extension: .sq3 after it"},
        {root + "/x.sq3.bak", root + "/x.sq3.bak.sq3", "only the last extension counts"},
        {root + "/v1.2/file", root + "/v1.2/file.sq3", "a dot in the folder is no extension"},
        {"bare", prog_.Path("bare.sq3"), "bare name: beside the program"},
        {root + "/new/deeper/b.sq3", root + "/new/deeper/b.sq3", "missing folders are created"},
        {root + "/made/", root + "/made/" + dated_, "missing folder with trailing slash: made, dated name inside"},
        {"./made/here/", prog_.Path("made/here/" + dated_), "missing folders beside the program, trailing slash"},
        {root + "/made\\win\\", root + "/made/win/" + dated_, "trailing backslash names a folder too"},
        {"%HOME%/later/", prog_.home() + "/later/" + dated_, "missing folder through a reference, trailing slash"},
    };
    // All cases share one root, so folders made by earlier cases stay for later ones; each written
    // file must equal the source database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string backup = BackupOf({"-b", c.given});
        EXPECT_EQ(backup, c.expected);
        EXPECT_TRUE(ReadFile(c.expected) == SqliteFileBytes("the database"));
    }
}

TEST_F(BackupName, DefaultIsDatedInBackupBesideTheProgram) {
    RunOptions elsewhere;
    elsewhere.workingDirectory = prog_.home();
    // The run works in the home folder, yet the default lands in Backup beside the program, and
    // the empty home listing shows nothing was written in the working directory.
    EXPECT_EQ(BackupOf({}, elsewhere), prog_.Path("Backup/" + dated_));
    EXPECT_TRUE(ReadFile(prog_.Path("Backup/" + dated_)) == SqliteFileBytes("the database"));
    EXPECT_EQ(ListDirectory(prog_.home()), std::vector<std::string>{});
}

TEST_F(BackupName, TheLastOptionBCountsAndTheLongFormTakesNoValue) {
    MakeDirectory(prog_.root() + "/a");
    // With two -b options the second one, an existing folder, decides, so the dated name goes
    // inside it.
    EXPECT_EQ(BackupOf({"-b", prog_.root() + "/x", "-b", prog_.root() + "/a"}), prog_.root() + "/a/" + dated_);
    // The result is the default name, showing that the path after --backup was not taken as its
    // value.
    EXPECT_EQ(BackupOf({"--backup", prog_.root() + "/a"}), prog_.Path("Backup/" + dated_));
}

TEST_F(BackupName, FolderIsTestedAsGivenThenTheNameIsResolved) {
    // The working directory holds "sub", the program directory does not,
    // and the home folder holds "bk". A relative text is tested as a folder
    // against the working directory; the name is then resolved: "./" against
    // the program directory, a bare name beside the program, any other
    // relative text against the working directory. An environment reference
    // is not expanded for the folder test.
    const std::string work = prog_.root() + "/work";
    MakeDirectory(work + "/sub");
    MakeDirectory(prog_.home() + "/bk");
    struct Case {
        std::string given;
        std::string named;    // on the "AutoBackup: " line
        std::string written;  // where the file lands
        const char* why;
    };
    // The named path keeps the relative form as given, while the written path is where the file
    // lands under the working directory; for "./" and bare names, both are beside the program.
    const Case cases[] = {
        {"./sub", prog_.Path("sub/" + dated_), prog_.Path("sub/" + dated_),
         "./: tested here, written beside the program"},
        {"sub", "sub/" + dated_, work + "/sub/" + dated_, "folder under the working directory"},
        {"sub/", "sub/" + dated_, work + "/sub/" + dated_, "the same with the final slash"},
        {"%HOME%/bk", prog_.home() + "/bk.sq3", prog_.home() + "/bk.sq3", "reference to a folder: a file beside it"},
        {"%HOME%/bk/", prog_.home() + "/bk/" + dated_, prog_.home() + "/bk/" + dated_, "reference ending in a slash"},
        {"nosuch", prog_.Path("nosuch.sq3"), prog_.Path("nosuch.sq3"), "missing folder: a bare file name"},
        {"nosuch/", "nosuch/" + dated_, work + "/nosuch/" + dated_, "missing folder with the slash: made here"},
        {"new/nosuch", "new/nosuch.sq3", work + "/new/nosuch.sq3", "missing folder inside a relative path"},
    };
    RunOptions inWork;
    inWork.workingDirectory = work;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(BackupOf({"-b", c.given}, inWork), c.named);
        EXPECT_TRUE(Exists(c.written) && ReadFile(c.written) == SqliteFileBytes("the database"));
    }
    // Only the "%HOME%/bk/" case wrote inside bk; the "%HOME%/bk" case wrote bk.sq3 beside it.
    EXPECT_EQ(ListDirectory(prog_.home() + "/bk"), std::vector<std::string>{dated_});
}

TEST_F(BackupName, FileOfTheSameNameIsReplacedAndNotCounted) {
    const std::string folder = prog_.root() + "/bk";
    MakeDirectory(folder);
    WriteFile(folder + "/" + dated_, "yesterday's run of today");
    // It gets the smaller modification time of the two files, so it would rank as the oldest
    // backup if it were counted; with -c 1, older.sq3 must still survive.
    SetModificationTime(folder + "/" + dated_, 1000000000);  // the oldest of all
    WriteFile(folder + "/older.sq3", "older");
    SetModificationTime(folder + "/older.sq3", 1100000000);
    EXPECT_EQ(BackupOf({"-b", folder, "-c", "1"}), folder + "/" + dated_);
    EXPECT_TRUE(ReadFile(folder + "/" + dated_) == SqliteFileBytes("the database"));
    EXPECT_EQ(ReadFile(folder + "/older.sq3"), "older");  // one older file kept
}

TEST_F(BackupName, FolderThatCannotBeCreated) {
    WriteFile(prog_.root() + "/plainfile", "x");
    const std::string wanted = prog_.root() + "/plainfile/sub/b.sq3";
    // plainfile is a regular file, so the folder plainfile/sub cannot be made and the copy fails
    // with the system's "Not a directory".
    const RunResult run = prog_.Run({"-b", wanted, "-c", "2"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> lines = run.Lines();
    // The first line is not checked, and the error names the source database rather than the
    // backup.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[1], "AutoBackup: " + wanted);
    EXPECT_TRUE(lines[2].starts_with("Error: Cannot copy the database file \"" + prog_.Path("Tunox.sq3") + "\": "))
        << lines[2];
    EXPECT_TRUE(lines[2].ends_with(": Not a directory")) << lines[2];
    EXPECT_EQ(lines[3], "AutoBackup finish.");
    EXPECT_EQ(ReadFile(prog_.root() + "/plainfile"), "x");
}

}  // namespace
}  // namespace tunox::test
