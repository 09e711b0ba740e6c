// The [Programm] IniLocation redirection, the rewrite of a first INI file
// that is not UTF-8, and how failures to read or rewrite it end the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/small_file_system.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// True when any line begins with prefix; an empty list gives false.
bool StartsWithAny(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.starts_with(prefix)) return true;
    return false;
}

// An open descriptor holding an advisory lock, as another program would.
class HeldLock {
public:
    // LOCK_NB makes a lock that another holder blocks fail at once instead of hanging the test;
    // ok() tells whether the open and the lock both worked. O_CLOEXEC keeps the descriptor out of
    // program runs, where an inherited copy would share the flock and keep it after this object
    // closes its own.
    HeldLock(const std::string& path, int operation) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        ok_ = fd_ >= 0 && flock(fd_, operation | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

// The stat result is not checked, so a missing file reads as mode 0; the mask drops the file type
// and keeps permission, setuid, setgid and sticky bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The redirection target carries its own IniLocation to a file that does not exist, with
// IniLocationOnly=1; a test that reaches the target checks that this second redirection is not
// followed.
class Redirection : public testing::Test {
protected:
    Redirection() {
        MakeDirectory(prog_.root() + "/shared");
        MakeDirectory(prog_.root() + "/bk");
        WriteFile(prog_.root() + "/shared/target.sq3", SqliteFileBytes("target database"));
        WriteFile(prog_.Path("Tunox.sq3"), SqliteFileBytes("first database"));
        target_ = prog_.root() + "/shared/Tunox.ini";
        WriteFile(target_, "[Programm]\nIniLocation=" + prog_.root() +
                               "/nowhere.ini\nIniLocationOnly=1\n[DB]\nDatabase=" + prog_.root() +
                               "/shared/target.sq3\n");
    }
    std::string First() const { return prog_.Path("Tunox.ini"); }
    std::string BackupPath() const { return prog_.root() + "/bk/" + TodayYymmdd() + " Backup.sq3"; }
    // Every run backs up into root/bk; extra arguments follow -b.
    RunResult Run(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"-b", prog_.root() + "/bk"};
        args.insert(args.end(), extra.begin(), extra.end());
        return prog_.Run(args);
    }

    ProgramDir prog_;
    std::string target_;
};

TEST_F(Redirection, ExistingTargetIsUsedAndItsOwnRedirectionIgnored) {
    // The first file names ./Tunox.sq3 but redirects; the backup must come from the target's
    // database, and the target's own redirection to nowhere.ini must be ignored.
    WriteFile(First(), "[Programm]\nIniLocation=" + target_ + "\n[DB]\nDatabase=./Tunox.sq3\n");
    const std::string before = ReadFile(First());
    const RunResult quiet = Run();
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.out;
    EXPECT_EQ(quiet.Lines()[0], "Use INI file: " + target_);
    EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("target database"));
    EXPECT_EQ(ReadFile(First()), before);  // UTF-8 already: not rewritten

    // With -v the redirection parameter is printed before the INI file in use.
    const RunResult verbose = Run({"-v"});
    ASSERT_EQ(verbose.exitStatus, 0) << verbose.out;
    ASSERT_GE(verbose.Lines().size(), 2u);
    EXPECT_EQ(verbose.Lines()[0], "Parameter [Programm] IniLocation=" + target_);
    EXPECT_EQ(verbose.Lines()[1], "Use INI file: " + target_);
}

TEST_F(Redirection, TargetWithEnvironmentReferenceAndBackslashes) {
    MakeDirectory(prog_.home() + "/cfg");
    WriteFile(prog_.home() + "/cfg/t.ini", "[DB]\nDatabase=" + prog_.root() + "/shared/target.sq3\n");
    // %HOME% is replaced from the environment and the backslashes become slashes, giving
    // home/cfg/t.ini.
    WriteFile(First(), "[Programm]\nIniLocation=%HOME%\\cfg\\t.ini\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + prog_.home() + "/cfg/t.ini");
}

TEST_F(Redirection, MissingTargetKeepsTheFirstFile) {
    const std::string missing = prog_.root() + "/shared/missing.ini";
    struct Case {
        const char* only;  // the IniLocationOnly line, or none
        bool verbose;
    };
    // An absent line, 0, "true" and an empty value all leave IniLocationOnly off, so a missing
    // target falls back to the first file.
    for (const Case& c : {Case{"", false}, Case{"IniLocationOnly=0\n", true}, Case{"IniLocationOnly=true\n", false},
                          Case{"IniLocationOnly=\n", false}}) {
        SCOPED_TRACE(c.only);
        WriteFile(First(), "[Programm]\nIniLocation=" + missing + "\n" + c.only + "[DB]\nDatabase=./Tunox.sq3\n");
        const RunResult run = Run(c.verbose ? std::vector<std::string>{"-v"} : std::vector<std::string>{});
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        const std::vector<std::string> lines = run.Lines();
        ASSERT_GE(lines.size(), 2u);
        // The error line is printed with or without -v, and the run still goes on.
        EXPECT_EQ(lines[0], "E: Error file not found: Parameter [Programm] IniLocation=" + missing);
        EXPECT_EQ(lines[1], "Use INI file: " + First());
        EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("first database"));
    }
}

TEST_F(Redirection, MissingTargetTakenWhenIniLocationOnly) {
    MakeDirectory(prog_.root() + "/later");
    WriteFile(prog_.root() + "/later/Tunox.sq3", SqliteFileBytes("default beside the missing file"));
    const std::string missing = prog_.root() + "/later/Tunox.ini";
    // Each of these values turns IniLocationOnly on, and the missing file is then used even though
    // it does not exist.
    for (const char* only : {"1", "$10", "-1"}) {
        SCOPED_TRACE(only);
        WriteFile(First(), "[Programm]\nIniLocation=" + missing + "\nIniLocationOnly=" + only +
                               "\n[DB]\nProtocol=mysql\nDatabase=./Tunox.sq3\n");
        const RunResult quiet = Run();
        ASSERT_EQ(quiet.exitStatus, 0) << quiet.out;
        EXPECT_EQ(quiet.Lines()[0], "Use INI file: " + missing);
        // Every setting takes its default: an SQLite file beside the missing INI file.
        EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("default beside the missing file"));
    }
    // The first file still holds the last loop value, "-1"; with -v the missing target is reported
    // as a warning instead of the parameter line.
    const RunResult verbose = Run({"-v"});
    EXPECT_EQ(verbose.Lines()[0], "W: Parameter [Programm] IniLocation=" + missing);
    EXPECT_EQ(verbose.Lines()[1], "Use INI file: " + missing);
}

TEST_F(Redirection, TargetThatIsAFolderCountsAsMissing) {
    // A folder with an INI-like name is treated like a missing file: an error line, then the first
    // file is used.
    MakeDirectory(prog_.root() + "/shared/dir.ini");
    WriteFile(First(), "[Programm]\nIniLocation=" + prog_.root() + "/shared/dir.ini\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0],
              "E: Error file not found: Parameter [Programm] IniLocation=" + prog_.root() + "/shared/dir.ini");
}

// A Latin-1 first file with CR LF lines and umlauts.
std::string Latin1First(const std::string& target) {
    // The literal is split after "\xDF" because a hex escape takes every following hex digit, and
    // "\xDFe" would read as one escape.
    return "; K\xF6ln, Stra\xDF"
           "e\r\n[Programm]\r\nIniLocation=" +
           target + "\r\n[DB]\r\nUser=M\xFCller\r\n";
}
// The same text as Latin1First with each of the three 8-bit characters in its two-byte UTF-8 form;
// the split after "\x9F" is needed for the same reason.
std::string Utf8Of(const std::string& target) {
    return "; K\xC3\xB6ln, Stra\xC3\x9F"
           "e\r\n[Programm]\r\nIniLocation=" +
           target + "\r\n[DB]\r\nUser=M\xC3\xBCller\r\n";
}

TEST_F(Redirection, EightBitFirstFileIsRewrittenAsUtf8WithMark) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        WriteFile(First(), Latin1First(target_));
        // The mode is set after writing so the test can check that the rewrite keeps it.
        chmod(First().c_str(), 0640);
        const RunResult run = Run(verbose ? std::vector<std::string>{"-v"} : std::vector<std::string>{});
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        // The rewrite adds the UTF-8 byte order mark and keeps the CR LF line ends.
        EXPECT_EQ(ReadFile(First()), "\xEF\xBB\xBF" + Utf8Of(target_));
        EXPECT_EQ(ModeOf(First()), 0640u);
        const std::vector<std::string> lines = run.Lines();
        if (verbose) {
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0], "W: Convert INI filte to UTF8: " + First());
            EXPECT_EQ(lines[1], "Parameter [Programm] IniLocation=" + target_);
            EXPECT_EQ(lines[2], "Use INI file: " + target_);
        } else {
            EXPECT_EQ(lines[0], "Use INI file: " + target_);
        }
        // Nothing but the program and the rewritten file is left beside it.
        std::vector<std::string> names = ListDirectory(prog_.dir());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Tunox.ini", "Tunox.sq3", "TunoxBackup"}));
    }
}

TEST_F(Redirection, Windows1252FirstFileKeepsItsCharactersWhenRewritten) {
    // The euro sign and the German quotation marks lie in 80-9F, where
    // Windows-1252 and ISO-8859-1 differ; 81 is one of its unassigned bytes.
    const std::string comment = "; Preis 5\x80 \x84Test\x93 \x81\r\n";
    WriteFile(First(), comment + "[Programm]\r\nIniLocation=" + target_ + "\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + target_);
    // Each byte is rewritten as the UTF-8 of its Windows-1252 character; the unassigned 81 becomes
    // the code point of the same value, C2 81.
    EXPECT_EQ(ReadFile(First()),
              "\xEF\xBB\xBF; Preis 5\xE2\x82\xAC \xE2\x80\x9ETest\xE2\x80\x9C \xC2\x81\r\n"
              "[Programm]\r\nIniLocation=" +
                  target_ + "\r\n");
}

TEST_F(Redirection, RewriteThroughASymbolicLinkKeepsTheLink) {
    const std::string real = prog_.root() + "/shared/real.ini";
    WriteFile(real, Latin1First(target_));
    // The first INI path is a symbolic link; the rewrite must go to the file it points to and
    // leave the link itself in place.
    ASSERT_EQ(symlink(real.c_str(), First().c_str()), 0);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    struct stat info {};
    ASSERT_EQ(lstat(First().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(real), "\xEF\xBB\xBF" + Utf8Of(target_));
}

TEST_F(Redirection, Utf16FirstFileIsRewrittenAsUtf8) {
    const std::string text = "[Programm]\r\nIniLocation=" + target_ + "\r\n";
    std::string utf16 = "\xFF\xFE";
    // Builds little-endian UTF-16 from ASCII text by following each character with a zero byte,
    // after the FF FE mark.
    for (const char c : text) utf16 += std::string{c, '\0'};
    WriteFile(First(), utf16);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + target_);
    EXPECT_EQ(ReadFile(First()), "\xEF\xBB\xBF" + text);
}

TEST_F(Redirection, FirstFilesThatAreNotRewritten) {
    struct Case {
        const char* why;
        std::string content;
    };
    const std::string missing = prog_.root() + "/missing.ini";
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf8Of(target_)},
        {"UTF-8 without mark", Utf8Of(target_)},
        {"8-bit without IniLocation", "[DB]\r\nUser=M\xFCller\r\n"},
        {"8-bit with a missing target", Latin1First(missing)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(First(), c.content);
        const RunResult run = Run({"-v"});
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_EQ(ReadFile(First()), c.content);
        EXPECT_FALSE(StartsWithAny(run.Lines(), "W: Convert")) << run.out;
    }
}

TEST_F(Redirection, EightBitFileIsReadConverted) {
    // The database name is written in Latin-1; the program looks for its UTF-8 form.
    WriteFile(prog_.root() + "/D\xC3\xB6.sq3", SqliteFileBytes("umlaut database"));
    // The path is written in Latin-1 in the INI file; the database exists only under the UTF-8
    // name, so the backup succeeds only if the file is decoded while being read.
    WriteFile(First(), "[DB]\r\nDatabase=" + prog_.root() + "/D\xF6.sq3\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("umlaut database"));
}

TEST_F(Redirection, ReadOnlyFirstFileIsNotRewritten) {
    WriteFile(First(), Latin1First(target_));
    const ReadOnlyGuard readOnly(First());
    ASSERT_TRUE(readOnly.ok()) << readOnly.error();
    const RunResult run = Run({"-v"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(ReadFile(First()), Latin1First(target_));
    // No warning at all may appear; with -v the first line is the parameter line, so the INI file
    // in use is the second.
    EXPECT_FALSE(StartsWithAny(run.Lines(), "W: ")) << run.out;
    EXPECT_EQ(run.Lines()[1], "Use INI file: " + target_);
}

// The exception report of a failed INI file operation, and that nothing else
// of the run happened.
void ExpectFileError(const RunResult& run, const std::string& className, const std::string& message) {
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    const std::string head = "Exception at ";
    ASSERT_TRUE(run.out.starts_with(head)) << run.out;
    // Skips "Exception at " and the 16 characters that follow it, then expects ": ", the exception
    // class, a line break and the message.
    const std::string rest = run.out.substr(head.size() + 16);
    EXPECT_TRUE(rest.starts_with(": " + className + ":\n" + message)) << run.out;
    EXPECT_TRUE(run.out.ends_with(".\n")) << run.out;
    // No "AutoBackup" line means the run ended before the backup step began.
    EXPECT_EQ(run.out.find("AutoBackup"), std::string::npos) << run.out;
}

TEST_F(Redirection, RewriteInAFolderThatCannotBeWrittenIsDoneInPlace) {
    const std::string conf = prog_.root() + "/conf";
    MakeDirectory(conf);
    const std::string first = conf + "/first.ini";
    WriteFile(first, Latin1First(target_));
    // The file stays writable but its folder does not, so no temporary file can be made beside it;
    // the rewrite must write the file itself.
    const ReadOnlyGuard readOnlyFolder(conf);  // the file stays writable, its folder does not
    ASSERT_TRUE(readOnlyFolder.ok()) << readOnlyFolder.error();
    const RunResult run = prog_.Run({"-i", first, "-b", prog_.root() + "/bk"});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(ReadFile(first), "\xEF\xBB\xBF" + Utf8Of(target_));
    EXPECT_EQ(ListDirectory(conf), std::vector<std::string>{"first.ini"});
    EXPECT_TRUE(Exists(BackupPath()));
}

TEST_F(Redirection, RewriteThatFailsIsSaidAndTheBackupGoesOn) {
    // The rewrite is optional: whatever stops it, the failure is printed,
    // the first file stays as it was and the backup is made from the target.
    const SmallFileSystem small(prog_.root() + "/small", "size=64k");
    ASSERT_TRUE(small.mounted()) << "a small tmpfs (mounting needs root): " << small.error();
    struct Case {
        const char* why;
        std::string first;
        bool lockedByAReader;  // else its file system is full
        const char* reason;
    };
    const Case cases[] = {
        {"another program reads the file", First(), true, "the file is locked by another process"},
        {"its file system is full", prog_.root() + "/small/first.ini", false, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(c.first, Latin1First(target_));
        // The lock is held only in the first case; the optional destroys it, releasing the lock,
        // at the end of each iteration.
        std::optional<HeldLock> reader;
        if (c.lockedByAReader) {
            reader.emplace(c.first, LOCK_SH);
            ASSERT_TRUE(reader->ok());
        } else {
            ASSERT_TRUE(small.Fill());
        }
        const RunResult run = prog_.Run({"-i", c.first, "-b", prog_.root() + "/bk"});
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        // The report must be followed directly by the line naming the target, showing the run went
        // on after the failure.
        const std::string report = "EFCreateError:\nUnable to create file \"" + c.first + "\": " + c.reason + ".\n";
        EXPECT_TRUE(run.out.starts_with("Exception at ")) << run.out;
        EXPECT_NE(run.out.find(report + "Use INI file: " + target_ + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(ReadFile(c.first), Latin1First(target_));
        EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("target database"));
        // Removing the backup keeps the next case from passing on the file made by this one.
        std::filesystem::remove(BackupPath());
    }
}

TEST_F(Redirection, ReadWaitsForALockHeldOnlyBriefly) {
    // Another run holds the file locked while it rewrites it, for a moment:
    // the read waits for that instead of failing the run.
    WriteFile(First(), "[Programm]\nIniLocation=" + target_ + "\n");
    // Held in an optional so reset() can release the lock while the run is waiting.
    std::optional<HeldLock> rewriter(std::in_place, First(), LOCK_EX);
    ASSERT_TRUE(rewriter->ok());
    RunOptions options;
    options.workingDirectory = prog_.dir();
    options.environment = {{"HOME", prog_.home()}};
    ProgramRun run(prog_.exe(), {"-b", prog_.root() + "/bk"}, options);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // After a second the run must still be going, held by the exclusive lock rather than failing
    // or skipping the file.
    ASSERT_FALSE(run.Finished()) << "the run went on without waiting for the lock: " << run.Wait().out;
    rewriter.reset();
    const RunResult result = run.Wait();
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(result.out.starts_with("Use INI file: " + target_ + "\n")) << result.out;
    EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("target database"));
}

TEST_F(Redirection, RunsStartedTogetherOnAFreshEightBitFirstFile) {
    // Each run reads the first file while siblings rewrite it: every run
    // must make its backup, and the file ends either as it was or rewritten.
    constexpr int kRuns = 20;
    RunOptions options;
    options.workingDirectory = prog_.dir();
    options.environment = {{"HOME", prog_.home()}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFile(First(), Latin1First(target_));
        std::vector<std::unique_ptr<ProgramRun>> runs;
        // Each run gets its own backup folder, so the runs contend only for the first INI file and
        // not for a backup name.
        for (int i = 0; i < kRuns; ++i) {
            const std::string folder = prog_.root() + "/together" + std::to_string(i);
            MakeDirectory(folder);
            runs.push_back(std::make_unique<ProgramRun>(prog_.exe(), std::vector<std::string>{"-b", folder}, options));
        }
        for (int i = 0; i < kRuns; ++i) {
            const RunResult result = runs[i]->Wait();
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(result.err, "");
            const std::string backup = prog_.root() + "/together" + std::to_string(i) + "/" + DatedBackupName();
            EXPECT_TRUE(Exists(backup) && ReadFile(backup) == SqliteFileBytes("target database")) << backup;
        }
        const std::string now = ReadFile(First());
        // The first file must end either untouched or fully rewritten, never partly written or
        // mixed.
        EXPECT_TRUE(now == Latin1First(target_) || now == "\xEF\xBB\xBF" + Utf8Of(target_)) << now;
    }
}

TEST_F(Redirection, IniFileLockedByAWriter) {
    WriteFile(First(), "[DB]\nDatabase=./Tunox.sq3\n");
    const HeldLock writer(First(), LOCK_EX);
    ASSERT_TRUE(writer.ok());
    const RunResult run = Run();
    // An exclusive lock held by another process stops reading: the run ends with exit status 1 and
    // an EFOpenError report.
    ExpectFileError(run, "EFOpenError",
                    "Unable to open file \"" + First() + "\": the file is locked by another process");
}

TEST_F(Redirection, UnreadableIniFile) {
    WriteFile(First(), "[DB]\nDatabase=./Tunox.sq3\n");
    chmod(First().c_str(), 0);
    // Permission bits do not stop root: run as an unprivileged user then.
    RunOptions options;
    // Permission bits do not stop root, so as root the program runs as an unprivileged user.
    options.asNobody = geteuid() == 0;
    const RunResult run = prog_.Run({"-b", prog_.root() + "/bk"}, options);
    ExpectFileError(run, "EFOpenError", "Unable to open file \"" + First() + "\": Permission denied");
}

TEST_F(Redirection, UnreadableRedirectionTarget) {
    WriteFile(First(), "[Programm]\nIniLocation=" + target_ + "\n");
    chmod(target_.c_str(), 0);
    RunOptions options;
    options.asNobody = geteuid() == 0;
    const RunResult run = prog_.Run({"-b", prog_.root() + "/bk"}, options);
    // The report names the unreadable target, not the first file that redirects to it.
    ExpectFileError(run, "EFOpenError", "Unable to open file \"" + target_ + "\": Permission denied");
}

// A file of `size` bytes that begins with `text`; the rest is a hole, so a
// large file costs no disk space.
void WriteSparseFile(const std::string& path, const std::string& text, off_t size) {
    WriteFile(path, text);
    // truncate extends the file with a hole; an ASSERT failure here returns only from this helper,
    // not from the calling test.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// 16 MiB, 16777216 bytes: a file of exactly this size is read and one byte more is refused.
constexpr off_t kIniLimit = 16 * 1024 * 1024;

TEST_F(Redirection, IniFileOverTheSizeLimitIsAFileError) {
    const std::string settings = "[DB]\nDatabase=./Tunox.sq3\n";
    struct Case {
        const char* which;
        std::string first;     // content of the first file
        std::string oversize;  // the file made too large
    };
    const Case cases[] = {
        {"first file", settings, First()},
        {"redirection target", "[Programm]\nIniLocation=" + target_ + "\n", target_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        WriteFile(First(), c.first);
        // 17 MiB is over the limit, while the settings at its start are valid, so only the size
        // can cause the error.
        WriteSparseFile(c.oversize, settings, 17 * 1024 * 1024);
        const RunResult run = Run();
        ExpectFileError(run, "EFOpenError", "Unable to open file \"" + c.oversize + "\": File too large");
        EXPECT_FALSE(Exists(BackupPath()));
    }
}

TEST_F(Redirection, IniFileJustAtTheSizeLimitIsRead) {
    WriteSparseFile(First(), "[DB]\nDatabase=" + prog_.root() + "/shared/target.sq3\n", kIniLimit);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(ReadFile(BackupPath()) == SqliteFileBytes("target database"));

    // One byte over the limit turns the same content into a file error.
    WriteSparseFile(First(), "[DB]\nDatabase=" + prog_.root() + "/shared/target.sq3\n", kIniLimit + 1);
    ExpectFileError(Run(), "EFOpenError", "Unable to open file \"" + First() + "\": File too large");
}

}  // namespace
}  // namespace tunox::test
