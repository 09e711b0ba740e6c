// The run sequence as a user meets it: the help, option errors and the
// lines that every run prints.

#include <gtest/gtest.h>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// The exact output of the help, line by line.
const std::vector<std::string> kHelpLines = {
    "Tunox Backup V4.3.25910  SVN:2027",
    "Backs up the Tunox parts-inventory database into an SQLite file.",
    " can make a backup from database with version: V4.3.xxxxx",
    " -h, -?, -help            show this help",
    " -i, -ini [path/file]     ini file to use",
    " -b, -backup [path/file]  backup file name",
    " -v, -verbose             display more informations",
    " -c, -count [count]       hold the [count] newest files in the folder",
};

TEST(RunSequence, HelpPrintsEightLinesAndReadsNoIniFile) {
    ProgramDir program;
    // An INI file that would redirect to a missing file: reading it would
    // print an "E: " line.
    WriteFile(program.Path("Tunox.ini"), "[Programm]\nIniLocation=/nonexistent/x.ini\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"-?"}, {"--help"}, {"-v", "-h", "-b", "x"}}) {
        const RunResult result = program.Run(args);
        EXPECT_EQ(result.exitStatus, 0) << args[0];
        EXPECT_EQ(result.Lines(), kHelpLines) << args[0];
    }
    // No Backup folder exists afterwards, so showing the help made no backup.
    EXPECT_FALSE(Exists(program.Path("Backup")));
}

TEST(RunSequence, OptionErrorsAreReportedBeforeAnythingElse) {
    ProgramDir program;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-x"}, "Invalid option at position 1: \"x\"."},
        {{"-h", "-y"}, "Invalid option at position 2: \"y\"."},
        {{"-help"}, "Invalid option at position 1: \"e\"."},
        {{"--"}, "Invalid option at position 1: \"\"."},
        {{"-b", "x", "--backup=y"}, "Option at position 3 does not allow an argument: backup."},
    };
    // Each option error exits with status 2. The position counts the arguments from 1.
    for (const auto& [args, message] : cases) {
        const RunResult result = program.Run(args);
        EXPECT_EQ(result.exitStatus, 2) << message;
        // The whole output is the exception line and its message: nothing, not even the INI line,
        // is printed before it.
        EXPECT_EQ(result.out, "Exception at 0000000000000000: Exception:\n" + message + "\n");
    }
    EXPECT_FALSE(Exists(program.Path("Backup")));
}

TEST(RunSequence, PlainRunPrintsItsThreeLines) {
    ProgramDir program;
    WriteFile(program.Path("Tunox.sq3"), SqliteFileBytes("the database"));
    // Each of these argument lists gives the same default run.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-hv"}, {"stray"}}) {
        const RunResult result = program.Run(args);
        const std::string backup = program.Path("Backup/" + TodayYymmdd() + " Backup.sq3");
        EXPECT_EQ(result.exitStatus, 0);
        // The default INI path is reported even though no such file was written, and the default
        // backup goes to the Backup folder under the program directory.
        EXPECT_EQ(result.Lines(), (std::vector<std::string>{"Use INI file: " + program.Path("Tunox.ini"),
                                                            "AutoBackup: " + backup, "AutoBackup finish."}));
        EXPECT_TRUE(ReadFile(backup) == SqliteFileBytes("the database"));
    }
}

TEST(RunSequence, ProtocolOfNoKnownKindIsNamedInTheConnectFailure) {
    ProgramDir program;
    const std::string backup = program.Path("Backup/" + TodayYymmdd() + " Backup.sq3");
    // Unknown, other and empty protocol names all fail at the connect step with exit status 1. The
    // driver line quotes the name as given.
    for (const std::string protocol : {"file", "postgres", ""}) {
        SCOPED_TRACE(protocol);
        WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=" + protocol + "\n");
        const RunResult result = program.Run({});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.Lines(), (std::vector<std::string>{
                                      "Use INI file: " + program.Path("Tunox.ini"), "AutoBackup: " + backup,
                                      "Error: cannot connect to database (SQL-Server)!",
                                      " Check the connection with Tunox and use the same INI file for backup.",
                                      " :localhost:3306:", " No database driver for protocol \"" + protocol + "\"",
                                      "AutoBackup finish."}));
        // A failed connect writes no backup, and the "AutoBackup finish." line still ends the
        // output.
        EXPECT_FALSE(Exists(backup));
    }
}

}  // namespace
}  // namespace tunox::test
