// INI files that no editor should have written: the run goes on with what
// can be read from them, and never crashes or hangs.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Two SQLite files set up per test: Tunox.sq3 beside the program and named.sq3 in the root; the
// backup's bytes tell which one the run read.
class BadIni : public testing::Test {
protected:
    // The dated name the run is expected to give its backup inside bk, built from today's date
    // when the fixture is made.
    BadIni() : backup_(prog_.root() + "/bk/" + TodayYymmdd() + " Backup.sq3") {
        MakeDirectory(prog_.root() + "/bk");
        WriteFile(prog_.Path("Tunox.sq3"), SqliteFileBytes("default database"));
        WriteFile(prog_.root() + "/named.sq3", SqliteFileBytes("named database"));
    }
    // The database the INI names; the copy shows that it was read.
    std::string Named() const { return prog_.root() + "/named.sq3"; }
    // No -i, so the program looks for its INI itself; -b names a folder, so the program chooses
    // the backup's name.
    RunResult Run() const { return prog_.Run({"-b", prog_.root() + "/bk"}); }

    ProgramDir prog_;
    const std::string backup_;
};

// Every case rewrites Tunox.ini and reruns, overwriting the same backup_, so each check sees only
// its own run's copy.
TEST_F(BadIni, ContentThatStillNamesTheDatabase) {
    std::string noise;
    // The fixed seed gives the same 100000 noise bytes on every run; & 0xFF keeps each value to
    // one byte.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) noise += static_cast<char>(random() & 0xFF);
    const std::string db = "[DB]\nDatabase=" + Named() + "\n";
    struct Case {
        const char* why;
        std::string content;
        const char* expected;  // "named" or "default"
    };
    // "default" means the run reads no usable Database and falls back to Tunox.sq3. The length 9
    // in the NUL case keeps the embedded NULs that a C string would end at.
    const Case cases[] = {
        {"binary noise", noise, "default"},
        {"binary noise around a UTF-8 section", noise + "\n" + db + noise, "named"},  // noise is not UTF-8: Latin-1
        {"a 10 MB line before the section", std::string(10 * 1024 * 1024, 'x') + "\n" + db, "named"},
        {"a 10 MB value", db + "User=" + std::string(10 * 1024 * 1024, 'u') + "\n", "named"},
        {"lines without =", "[DB]\nDatabase " + Named() + "\njunk\n", "default"},
        {"duplicate sections: the first wins", db + "[DB]\nDatabase=./Tunox.sq3\n", "named"},
        {"duplicate sections: the first has no Database", "[DB]\nUser=x\n" + db, "default"},
        {"section name with blanks", "[ DB ]\nDatabase=" + Named() + "\n", "default"},
        {"comment with #: still a key", "[DB]\n#x=1\nDatabase=" + Named() + "\n", "named"},
        {"NUL bytes in lines", std::string("[DB]\n\0\0\0\n", 9) + "Database=" + Named() + "\n", "named"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "default"},
        {"unterminated bracket", "[DB\nDatabase=" + Named() + "\n", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(prog_.Path("Tunox.ini"), c.content);
        const RunResult run = Run();
        // Stops the loop at the first failing exit; only the first 2000 characters of output go
        // into the message.
        ASSERT_EQ(run.exitStatus, 0) << run.out.substr(0, 2000);
        EXPECT_EQ(run.Lines()[0], "Use INI file: " + prog_.Path("Tunox.ini"));
        EXPECT_TRUE(ReadFile(backup_) == SqliteFileBytes(std::string(c.expected) + " database"));
    }
}

TEST_F(BadIni, UnterminatedUtf8SequenceMakesTheTextLatin1) {
    // "ä" in UTF-8 (C3 A4) plus a cut-off C3 at the end: not UTF-8 as a
    // whole, so every byte is one Latin-1 character, and the name changes.
    const std::string asLatin1 = prog_.root() + "/d\xC3\x83\xC2\xA4.sq3";
    // Reading the name's bytes C3 A4 as Latin-1 and writing them as UTF-8 gives C3 83 C2 A4; only
    // this file exists, so the backup matches only when the INI was read as Latin-1.
    WriteFile(asLatin1, SqliteFileBytes("latin1 reading"));
    // The last line, ";" followed by a lone C3 lead byte, is what makes the file as a whole
    // invalid UTF-8.
    WriteFile(prog_.Path("Tunox.ini"), "[DB]\nDatabase=" + prog_.root() + "/d\xC3\xA4.sq3\n;\xC3");
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(ReadFile(backup_) == SqliteFileBytes("latin1 reading"));
}

TEST_F(BadIni, Utf16WithOddByteCount) {
    const std::string text = "[DB]\r\nDatabase=" + Named() + "\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Each ASCII character becomes two bytes with a zero high byte, placed first for
        // big-endian and second for little-endian.
        for (const char c : text) utf16 += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        utf16 += 'Z';  // a last, odd byte
        WriteFile(prog_.Path("Tunox.ini"), utf16);
        const RunResult run = Run();
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        // The odd trailing byte must not keep the complete lines before it from being read.
        EXPECT_TRUE(ReadFile(backup_) == SqliteFileBytes("named database"));
    }
}

// Both the INI beside the program and the one given with -i are folders; the run must still exit
// 0, name the program's Tunox.ini and back up the default database.
TEST_F(BadIni, IniFileThatIsAFolder) {
    MakeDirectory(prog_.Path("Tunox.ini"));
    MakeDirectory(prog_.root() + "/dir.ini");
    const RunResult run = prog_.Run({"-i", prog_.root() + "/dir.ini", "-b", prog_.root() + "/bk"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + prog_.Path("Tunox.ini"));
    EXPECT_TRUE(ReadFile(backup_) == SqliteFileBytes("default database"));
}

}  // namespace
}  // namespace tunox::test
