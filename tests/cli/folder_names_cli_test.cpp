// Folders that the system names (the program's, the INI file's, the home
// folder) are taken as they are: "$", "%" and "\" in their names are plain
// characters, never references that the user wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Each folder name carries "$", "%" or "\" in a form that would name an environment variable if it
// were expanded; the expected output and backup path must contain the name exactly as written,
// under each of three INI layouts.
TEST(FolderNames, ProgramFolderWithReferenceCharacters) {
    struct IniCase {
        const char* why;
        const char* ini;
        bool shared;  // the database is ../shared/Tunox.sq3, else the one beside the program
    };
    const IniCase iniCases[] = {
        {"default database beside the INI file", "", false},
        {"database through ./", "[DB]\nDatabase=./Tunox.sq3\n", false},
        {"database through ../", "[DB]\nDatabase=../shared/Tunox.sq3\n", true},
    };
    for (const char* folder : {"bin$HOMEx", "bin%HOME%x", "bin\\x"}) {
        for (const IniCase& c : iniCases) {
            SCOPED_TRACE(std::string(folder) + ": " + c.why);
            const ProgramDir prog("TunoxBackup", folder);
            WriteFile(prog.Path("Tunox.ini"), c.ini);
            WriteFile(prog.Path("Tunox.sq3"), SqliteFileBytes("beside the program"));
            // The shared database lies one level above the program folder, so
            // "../shared/Tunox.sq3" resolves to it only when the program folder's name is taken
            // literally.
            WriteFile(prog.root() + "/shared/Tunox.sq3", SqliteFileBytes("shared"));
            const RunResult run = prog.Run({});
            EXPECT_EQ(run.exitStatus, 0) << run.out;
            const std::string backup = prog.Path("Backup/" + DatedBackupName());
            // Comparing the whole output also shows that no warning or error line was printed.
            EXPECT_EQ(run.out,
                      "Use INI file: " + prog.Path("Tunox.ini") + "\nAutoBackup: " + backup + "\nAutoBackup finish.\n");
            EXPECT_TRUE(Exists(backup) &&
                        ReadFile(backup) == SqliteFileBytes(c.shared ? "shared" : "beside the program"));
            std::vector<std::string> names = ListDirectory(prog.root());
            std::sort(names.begin(), names.end());
            // A path wrongly expanded would have created a folder beside these; only the program
            // folder, home and shared may exist.
            EXPECT_EQ(names, (std::vector<std::string>{folder, "home", "shared"})) << "nothing made elsewhere";
        }
    }
}

// If "%TUNOX_H%" were expanded, the home path would become one with "zzz" in it, the INI file
// would not be found there, and the first output line would differ.
TEST(FolderNames, HomeFolderWithAPercentReference) {
    // The home folder's name holds "%TUNOX_H%", and TUNOX_H is set.
    for (const char* name : {"Tunox/Tunox.ini", ".tunox"}) {
        SCOPED_TRACE(name);
        const ProgramDir prog;
        const std::string home = prog.root() + "/h%TUNOX_H%x";
        WriteFile(prog.root() + "/shared/Tunox.sq3", SqliteFileBytes("shared"));
        WriteFile(home + "/" + name, "[DB]\nDatabase=" + prog.root() + "/shared/Tunox.sq3\n");
        RunOptions options;
        options.environment = {{"HOME", home}, {"TUNOX_H", "zzz"}};
        const RunResult run = prog.Run({}, options);
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        // The reported INI path keeps "%TUNOX_H%" literally.
        EXPECT_TRUE(run.out.starts_with("Use INI file: " + home + "/" + name + "\n")) << run.out;
        const std::string backup = prog.Path("Backup/" + DatedBackupName());
        EXPECT_TRUE(Exists(backup) && ReadFile(backup) == SqliteFileBytes("shared"));
    }
}

}  // namespace
}  // namespace tunox::test
