// Which INI file the program uses: option i, beside the program, the home
// folder, /etc. Each INI file names a database of its own, so the backup's
// content shows which file was read, and "Use INI file: " which was named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Lines of a run that backed up into `<root>/bk/<date> Backup.sq3`.
std::string Backup(const ProgramDir& prog) { return prog.root() + "/bk/" + TodayYymmdd() + " Backup.sq3"; }

// Writes an INI file at `path` whose database is `<root>/<tag>.sq3`, holding the text `tag`.
void IniNaming(const ProgramDir& prog, const std::string& path, const std::string& tag) {
    WriteFile(prog.root() + "/" + tag + ".sq3", SqliteFileBytes("database " + tag));
    WriteFile(path, "[DB]\nDatabase=" + prog.root() + "/" + tag + ".sq3\n");
}

TEST(IniSearch, Order) {
    enum Where { OptionI, Beside, HomeTunox, HomeDotTunox };
    struct Case {
        const char* name;
        bool optionExists, besideExists, homeTunoxExists;
        const char* dotTunox;     // "", "file" or "dir"
        const char* optionValue;  // option i; empty: none
        Where expected;
    };
    const Case cases[] = {
        {"option i wins over Tunox.ini", true, true, true, "file", "conf/opt.ini", OptionI},
        {"missing option i falls back silently", false, true, true, "file", "conf/missing.ini", Beside},
        {"option i naming a folder is passed over", false, true, false, "", "conf", Beside},
        {"beside the program", false, true, true, "file", "", Beside},
        {"home Tunox/Tunox.ini", false, false, true, "file", "", HomeTunox},
        {"home .tunox file", false, false, false, "file", "", HomeDotTunox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramDir prog;
        MakeDirectory(prog.root() + "/conf");
        MakeDirectory(prog.root() + "/bk");
        const std::string paths[] = {prog.root() + "/conf/opt.ini", prog.Path("Tunox.ini"),
                                     prog.home() + "/Tunox/Tunox.ini", prog.home() + "/.tunox"};
        const char* tags[] = {"opt", "beside", "hometunox", "dottunox"};
        MakeDirectory(prog.home() + "/Tunox");
        if (c.optionExists) IniNaming(prog, paths[OptionI], tags[OptionI]);
        if (c.besideExists) IniNaming(prog, paths[Beside], tags[Beside]);
        if (c.homeTunoxExists) IniNaming(prog, paths[HomeTunox], tags[HomeTunox]);
        if (std::string(c.dotTunox) == "file") IniNaming(prog, paths[HomeDotTunox], tags[HomeDotTunox]);
        if (std::string(c.dotTunox) == "dir") MakeDirectory(paths[HomeDotTunox]);

        std::vector<std::string> args{"-b", prog.root() + "/bk"};
        if (*c.optionValue != '\0') args.insert(args.end(), {"-i", prog.root() + "/" + c.optionValue});
        const RunResult run = prog.Run(args);
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        ASSERT_FALSE(run.Lines().empty());
        EXPECT_EQ(run.Lines()[0], "Use INI file: " + paths[c.expected]);
        EXPECT_TRUE(ReadFile(Backup(prog)) == SqliteFileBytes(std::string("database ") + tags[c.expected]));
    }
}

TEST(IniSearch, NothingFoundNamesTunoxIniBesideTheProgram) {
    ProgramDir prog;
    MakeDirectory(prog.home() + "/.tunox");  // a folder of that name does not count
    WriteFile(prog.Path("Tunox.sq3"), SqliteFileBytes("the default database"));
    const RunResult run = prog.Run({});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const std::string backup = prog.Path("Backup/" + TodayYymmdd() + " Backup.sq3");
    const std::vector<std::string> expected{"Use INI file: " + prog.Path("Tunox.ini"), "AutoBackup: " + backup,
                                            "AutoBackup finish."};
    EXPECT_EQ(run.Lines(), expected);
    EXPECT_TRUE(ReadFile(backup) == SqliteFileBytes("the default database"));
}

TEST(IniSearch, OptionValueIsResolvedAgainstTheProgramDirectory) {
    ProgramDir prog;
    MakeDirectory(prog.root() + "/bk");
    MakeDirectory(prog.Path("conf"));
    IniNaming(prog, prog.Path("conf/x.ini"), "relative");
    // Run from the temp root: "./conf/x.ini" means the program's folder, not the working directory.
    RunOptions fromRoot;
    fromRoot.workingDirectory = prog.root();
    const RunResult run = prog.Run({"-i", "./conf/x.ini", "-b", prog.root() + "/bk"}, fromRoot);
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + prog.Path("conf/x.ini"));
    EXPECT_TRUE(ReadFile(Backup(prog)) == SqliteFileBytes("database relative"));
}

TEST(IniSearch, DeviceOrPipeIsNoIniFile) {
    ProgramDir prog;
    WriteFile(prog.Path("Tunox.sq3"), SqliteFileBytes("db"));
    const RunResult run = prog.Run({"-i", "/dev/zero"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + prog.Path("Tunox.ini"));
}

// The last candidate lies in /etc, named after the program. A program name
// of its own keeps the test apart from anything installed there.
TEST(IniSearch, EtcCandidateNamedAfterTheProgram) {
    const std::string exeName = "TunoxBackupCliTest" + std::to_string(getpid());
    const std::string etcIni = "/etc/" + exeName + ".ini";
    ProgramDir prog(exeName);
    MakeDirectory(prog.root() + "/bk");
    WriteFile(prog.root() + "/etc.sq3", SqliteFileBytes("database etc"));
    if (access("/etc", W_OK) != 0) GTEST_SKIP() << "/etc is not writable here; the candidate name is unit-tested";
    WriteFile(etcIni, "[DB]\nDatabase=" + prog.root() + "/etc.sq3\n");
    const RunResult run = prog.Run({"-b", prog.root() + "/bk"});
    unlink(etcIni.c_str());
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.Lines()[0], "Use INI file: " + etcIni);
    EXPECT_TRUE(ReadFile(Backup(prog)) == SqliteFileBytes("database etc"));
}

}  // namespace
}  // namespace tunox::test
