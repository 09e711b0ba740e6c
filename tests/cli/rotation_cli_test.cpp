// The rotation of the backup folder (option c): files of size 0 first, then
// the oldest beyond the count, each with explicitly set times.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Seconds in a day. Ages given to Add are mostly whole multiples of it, so each file's age differs
// from the next by at least a day.
constexpr std::time_t kDay = 86400;

// Each test gets a fresh program directory with a source database and an empty folder "bk" under
// its root. Runs write today's backup into that folder and rotate the "*.sq3" files there.
class Rotation : public testing::Test {
protected:
    // Members initialise in declaration order (prog_, now_, folder_, backup_), so prog_.root() and
    // folder_ are ready when they are used here. backup_ is the file each Run is expected to
    // create.
    Rotation() : folder_(prog_.root() + "/bk"), backup_(folder_ + "/" + TodayYymmdd() + " Backup.sq3") {
        // The bytes the run copies; tests compare the backup with SqliteFileBytes of the same
        // text.
        WriteFile(prog_.Path("Tunox.sq3"), SqliteFileBytes("the database"));
        MakeDirectory(folder_);
    }

    // A file in the backup folder with `content`, last modified `age` seconds ago
    // (negative: in the future).
    void Add(const std::string& name, const std::string& content, std::time_t age) {
        WriteFile(folder_ + "/" + name, content);
        // Every time is taken from the one now_ of the fixture, so ages stay consistent across
        // calls; for example, age 2 * kDay sets the time to now_ - 172800.
        SetModificationTime(folder_ + "/" + name, now_ - age);
    }
    std::string P(const std::string& name) const { return folder_ + "/" + name; }

    // -b names the folder, so the program picks the backup's name itself. The count is a string so
    // that tests can pass values that are not numbers. A nonzero exit is recorded as a failure,
    // but the result is still returned.
    RunResult Run(const std::string& count, bool verbose) const {
        std::vector<std::string> args{"-b", folder_, "-c", count};
        if (verbose) args.push_back("-v");
        const RunResult run = prog_.Run(args);
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        return run;
    }
    // The lines between "Use INI file: " and "AutoBackup: ".
    static std::vector<std::string> RotationLines(const RunResult& run) {
        std::vector<std::string> lines = run.Lines();
        // With fewer than three lines, lines.end() - 2 would come before lines.begin() + 1, so the
        // guard returns an empty list instead of building that range.
        EXPECT_GE(lines.size(), 3u) << run.out;
        if (lines.size() < 3) return {};
        // Drops the first line and the last two. For example, [Use INI file, Delete old file,
        // AutoBackup, AutoBackup finish.] yields only the Delete line.
        return {lines.begin() + 1, lines.end() - 2};
    }
    std::vector<std::string> Remaining() const {
        std::vector<std::string> names = ListDirectory(folder_);
        // Sorted so that comparisons of what stays do not depend on the directory's listing order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The names among `names` in the order in which the directory lists them.
    std::vector<std::string> InListingOrder(const std::vector<std::string>& names) const {
        std::vector<std::string> ordered;
        // Filters the live listing instead of sorting, so a test can predict the order in which
        // the program meets files whose times are equal.
        for (const std::string& name : ListDirectory(folder_))
            if (std::find(names.begin(), names.end(), name) != names.end()) ordered.push_back(name);
        return ordered;
    }

    // Declared first, because folder_ is built from its root.
    ProgramDir prog_;
    // Read once when the fixture is built; all of Add's times are relative to it.
    const std::time_t now_ = std::time(nullptr);
    const std::string folder_;
    const std::string backup_;
};

// Rotation lines come before the "AutoBackup: " line, so the rotation runs before today's backup
// is written. The count 2 therefore keeps old1 and old2 of the five, and deletions run oldest
// first: old5, old4, old3.
TEST_F(Rotation, KeepsTheNewestOlderFiles) {
    for (int i = 1; i <= 5; ++i) Add("old" + std::to_string(i) + ".sq3", "backup", i * kDay);
    const RunResult run = Run("2", true);
    const std::vector<std::string> expectedLines{
        "Delete old file: " + P("old5.sq3"), "Delete old file: " + P("old4.sq3"), "Delete old file: " + P("old3.sq3")};
    EXPECT_EQ(RotationLines(run), expectedLines);
    const std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3", "old1.sq3", "old2.sq3"};
    EXPECT_EQ(Remaining(), expected);
    // Today's backup, written after the rotation, holds the source bytes.
    EXPECT_TRUE(ReadFile(backup_) == SqliteFileBytes("the database"));
}

// Count 1 with three old files and one empty file: the empty file and old2 and old3 go, yet
// without -v no rotation line is printed.
TEST_F(Rotation, QuietRunPrintsNothingOfTheRotation) {
    for (int i = 1; i <= 3; ++i) Add("old" + std::to_string(i) + ".sq3", "backup", i * kDay);
    Add("empty.sq3", "", kDay);
    const RunResult run = Run("1", false);
    EXPECT_EQ(RotationLines(run), std::vector<std::string>{});
    const std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3", "old1.sq3"};
    EXPECT_EQ(Remaining(), expected);
}

// All four times are equal. The first three files in listing order are deleted, and the last one
// in that order is kept.
TEST_F(Rotation, EqualTimesGoInListingOrder) {
    for (const char* name : {"a.sq3", "b.sq3", "c.sq3", "d.sq3"}) Add(name, "backup", 3 * kDay);
    const std::vector<std::string> order = InListingOrder({"a.sq3", "b.sq3", "c.sq3", "d.sq3"});
    const RunResult run = Run("1", true);
    const std::vector<std::string> expectedLines{"Delete old file: " + P(order[0]), "Delete old file: " + P(order[1]),
                                                 "Delete old file: " + P(order[2])};
    EXPECT_EQ(RotationLines(run), expectedLines);
    EXPECT_TRUE(Exists(P(order[3])));
}

// The three future files are the newest, and with count 1 the past file is beyond the count and
// goes. None of the future files is deleted, although two of them are also beyond the count.
TEST_F(Rotation, FutureFilesAreNeverDeleted) {
    Add("future1.sq3", "backup", -10 * kDay);
    Add("future2.sq3", "backup", -20 * kDay);
    Add("future3.sq3", "backup", -3600);
    Add("past.sq3", "backup", kDay);
    const RunResult run = Run("1", true);
    EXPECT_EQ(RotationLines(run), std::vector<std::string>{"Delete old file: " + P("past.sq3")});
    const std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3", "future1.sq3", "future2.sq3", "future3.sq3"};
    EXPECT_EQ(Remaining(), expected);
}

// The empty pass runs before the age pass and ignores age. With count 3, the three non-empty files
// all stay, so the empty files were not counted.
TEST_F(Rotation, EmptyFilesGoFirstAndDoNotCount) {
    Add("empty1.sq3", "", 10 * kDay);
    Add("empty2.sq3", "", -kDay);  // even a future one
    for (int i = 1; i <= 3; ++i) Add("old" + std::to_string(i) + ".sq3", "backup", i * kDay);
    std::vector<std::string> empties = InListingOrder({"empty1.sq3", "empty2.sq3"});
    std::reverse(empties.begin(), empties.end());  // the pass walks from the end of the listing
    const RunResult run = Run("3", true);
    const std::vector<std::string> expectedLines{"Delete file with size = 0: " + P(empties[0]),
                                                 "Delete file with size = 0: " + P(empties[1])};
    EXPECT_EQ(RotationLines(run), expectedLines);
    const std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3", "old1.sq3", "old2.sq3", "old3.sq3"};
    EXPECT_EQ(Remaining(), expected);
}

TEST_F(Rotation, ReadOnlyOldFileStopsTheRotation) {
    for (int i = 1; i <= 4; ++i) Add("old" + std::to_string(i) + ".sq3", "backup", i * kDay);
    // The guard stays in scope across both iterations below, so old3 is read-only in each run.
    const ReadOnlyGuard readOnly(P("old3.sq3"));
    ASSERT_TRUE(readOnly.ok()) << readOnly.error();
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        // Rewrites old4, which the previous iteration deleted, so each iteration starts with the
        // same four files.
        Add("old4.sq3", "backup", 4 * kDay);
        const RunResult run = Run("1", verbose);
        std::vector<std::string> expectedLines;
        if (verbose) expectedLines.push_back("Delete old file: " + P("old4.sq3"));
        // The warning is printed in both modes, unlike the delete line, and after it old2 is not
        // deleted, though it is beyond the count.
        expectedLines.push_back("W: Cannot delete \"ReadOnly\" file: " + P("old3.sq3"));
        EXPECT_EQ(RotationLines(run), expectedLines);
        const std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3", "old1.sq3", "old2.sq3", "old3.sq3"};
        EXPECT_EQ(Remaining(), expected);
    }
}

TEST_F(Rotation, ReadOnlyEmptyFileEndsOnlyTheEmptyPass) {
    // Three empty files; the middle one in listing order is read-only. The pass
    // walks from the end: the last is deleted, the read-only one stops it, and
    // the first stays in the list, taking part in the age pass as the oldest.
    for (const char* name : {"e1.sq3", "e2.sq3", "e3.sq3"}) Add(name, "", 30 * kDay);
    // Two non-empty files, one and two days old, are newer than the empty files.
    Add("new1.sq3", "backup", kDay);
    Add("new2.sq3", "backup", 2 * kDay);
    const std::vector<std::string> empties = InListingOrder({"e1.sq3", "e2.sq3", "e3.sq3"});
    const ReadOnlyGuard readOnly(P(empties[1]));
    ASSERT_TRUE(readOnly.ok()) << readOnly.error();
    // With count 2, the two newer files are kept. Only the empty file still in the list is deleted
    // as old.
    const RunResult run = Run("2", true);
    const std::vector<std::string> expectedLines{"Delete file with size = 0: " + P(empties[2]),
                                                 "W: Cannot delete \"ReadOnly\" file: " + P(empties[1]),
                                                 "Delete old file: " + P(empties[0])};
    EXPECT_EQ(RotationLines(run), expectedLines);
    EXPECT_TRUE(Exists(P("new1.sq3")));
    EXPECT_TRUE(Exists(P("new2.sq3")));
    // The read-only empty file survives both passes.
    EXPECT_TRUE(Exists(P(empties[1])));
}

// Only regular files whose names end in lowercase ".sq3" take part, whatever their content. With
// count 1, foreign.sq3 (five days old) goes and kept.sq3 (one day old) stays.
TEST_F(Rotation, OnlySq3FilesTakePartWhoeverMadeThem) {
    Add("foreign.sq3", "made by someone else", 5 * kDay);
    Add("upper.SQ3", "not matched", 9 * kDay);
    // An empty file that is not ".sq3" is left alone by the empty pass as well.
    Add("notes.txt", "", 9 * kDay);
    Add("x.sq3.bak", "b", 9 * kDay);
    // A directory with a ".sq3" name is not a candidate.
    MakeDirectory(P("dir.sq3"));
    Add("kept.sq3", "backup", kDay);
    const RunResult run = Run("1", true);
    EXPECT_EQ(RotationLines(run), std::vector<std::string>{"Delete old file: " + P("foreign.sq3")});
    const std::vector<std::string> expected{
        TodayYymmdd() + " Backup.sq3", "dir.sq3", "kept.sq3", "notes.txt", "upper.SQ3", "x.sq3.bak"};
    EXPECT_EQ(Remaining(), expected);
}

TEST_F(Rotation, NoRotationWithoutAPositiveCount) {
    Add("old1.sq3", "backup", kDay);
    Add("old2.sq3", "backup", 2 * kDay);
    Add("empty.sq3", "", kDay);
    // A zero, a word, a hex form and a fraction all turn the rotation off. Run still expects exit
    // status 0 for each of them.
    for (const char* count : {"0", "abc", "0x0", "2.5"}) {
        SCOPED_TRACE(count);
        const RunResult run = Run(count, true);
        EXPECT_EQ(RotationLines(run), std::vector<std::string>{});
        // The three added files plus today's backup: even the empty file stays.
        EXPECT_EQ(Remaining().size(), 4u);
    }
    // Called directly, so the exit status of a run without -c is not checked.
    const RunResult withoutC = prog_.Run({"-b", folder_, "-v"});
    EXPECT_EQ(RotationLines(withoutC), std::vector<std::string>{});
    EXPECT_EQ(Remaining().size(), 4u);
}

TEST_F(Rotation, TheSourceDatabaseIsNeverRotated) {
    // Backups beside the live database: the database itself, the oldest
    // "*.sq3" file there, is no backup and stays.
    SetModificationTime(prog_.Path("Tunox.sq3"), now_ - 400 * kDay);
    WriteFile(prog_.Path("old.sq3"), "backup");
    SetModificationTime(prog_.Path("old.sq3"), now_ - kDay);
    // The source is excluded, so old.sq3 is the only candidate, and count 1 keeps it.
    const RunResult run = prog_.Run({"-b", prog_.dir(), "-c", "1", "-v"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    // The source keeps its bytes, and the new backup beside it is a copy of them.
    EXPECT_TRUE(ReadFile(prog_.Path("Tunox.sq3")) == SqliteFileBytes("the database"));
    EXPECT_TRUE(Exists(prog_.Path("old.sq3")));
    EXPECT_TRUE(ReadFile(prog_.Path(TodayYymmdd() + " Backup.sq3")) == SqliteFileBytes("the database"));
}

TEST_F(Rotation, AcrossTheAutumnClockChangeTheEarlierFileGoes) {
    // New York's clocks go back from 02:00 EDT to 01:00 EST on 2 November
    // 2025 at 06:00 UTC: the hour from 01:00 comes twice, and a later file
    // can show an earlier wall-clock time.
    constexpr std::time_t kClocksGoBack = 1762063200;
    constexpr std::time_t kMinute = 60;
    struct Case {
        const char* what;
        std::time_t earlier, later;
    };
    // In each case the later file's wall-clock time is no later than the earlier file's, so only a
    // comparison of absolute times deletes earlier.sq3.
    const Case cases[] = {
        {"01:50 EDT, then 01:20 EST", kClocksGoBack - 10 * kMinute, kClocksGoBack + 20 * kMinute},
        {"01:30 EDT, then 01:30 EST", kClocksGoBack - 30 * kMinute, kClocksGoBack + 30 * kMinute},
        {"01:40 EDT, then 01:10 EST", kClocksGoBack - 20 * kMinute, kClocksGoBack + 10 * kMinute},
    };
    RunOptions newYork;
    // TZ is set only in the environment of the program run, so only the program's local time
    // follows this zone.
    newYork.environment.emplace_back("TZ", "America/New_York");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder, including the previous case's new.sq3, so each case starts with just
        // the two files.
        for (const std::string& name : ListDirectory(folder_)) std::remove(P(name).c_str());
        for (const auto& [name, when] : {std::pair{"earlier.sq3", c.earlier}, std::pair{"later.sq3", c.later}}) {
            WriteFile(P(name), "backup");
            SetModificationTime(P(name), when);
        }
        // -b names a file in the folder, so the backup is written as new.sq3, and the rotation
        // works in that folder with count 1.
        const RunResult run = prog_.Run({"-b", P("new.sq3"), "-c", "1", "-v"}, newYork);
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_EQ(RotationLines(run), std::vector<std::string>{"Delete old file: " + P("earlier.sq3")});
        EXPECT_EQ(Remaining(), (std::vector<std::string>{"later.sq3", "new.sq3"}));
    }
}

TEST_F(Rotation, LargeFolder) {
    // 300 files aged 1 to 300 minutes; count 10 must keep exactly b1 to b10.
    for (int i = 1; i <= 300; ++i) Add("b" + std::to_string(i) + ".sq3", "backup", i * 60);
    const RunResult run = Run("10", false);
    std::vector<std::string> expected{TodayYymmdd() + " Backup.sq3"};
    for (int i = 1; i <= 10; ++i) expected.push_back("b" + std::to_string(i) + ".sq3");
    // Sorted like Remaining(), which puts "b10" before "b2".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Remaining(), expected);
}

}  // namespace
}  // namespace tunox::test
