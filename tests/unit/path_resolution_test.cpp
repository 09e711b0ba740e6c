/*
 * Tests ResolvePath, which expands environment references, turns backslashes into slashes, and
 * folds "." and ".." segments. Bare names and paths that start with "." or ".." are placed under
 * the directory of AppExeName. ExpandEnvVars and UnifyPathDelimiters are also tested on their own.
 * The fixture sets AppExeName to a fixed program path and records every variable it sets. Each
 * test therefore starts from a known program directory and is undone when it ends.
 */
#include "util/path_resolution.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "util/app_path.h"
#include "util/env_expansion.h"

namespace tunox {
namespace {

// Sets AppExeName and environment variables for one test, restoring both.
class PathResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the replacement so that TearDown can put the real program name back.
        savedExe_ = AppExeName;
        AppExeName = "/opt/tool/TunoxBackup";
    }
    void TearDown() override {
        AppExeName = savedExe_;
        // Each variable set through SetEnv is removed, not restored to an earlier value.
        for (const auto& name : setNames_) unsetenv(name.c_str());
    }
    void SetEnv(const std::string& name, const std::string& value) {
        // The overwrite flag 1 replaces any value the variable already had.
        setenv(name.c_str(), value.c_str(), 1);
        setNames_.push_back(name);
    }

private:
    std::string savedExe_;
    std::vector<std::string> setNames_;
};

TEST_F(PathResolutionTest, ResolvesAgainstTheProgramDirectory) {
    // For paths anchored at the program directory, ".." stops at the root: "../../../x" gives
    // "/x". A trailing separator is dropped after folding, as in "./" and "/a/./b/", but a plain
    // "dir\\" only has its backslash turned into "dir/".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Tunox.ini", "/opt/tool/Tunox.ini"},
        {".", "/opt/tool"},
        {"./", "/opt/tool"},
        {"./Backup/x.sq3", "/opt/tool/Backup/x.sq3"},
        {"../x", "/opt/x"},
        {"../../x", "/x"},
        {"../../../x", "/x"},
        {"..\\data\\x.sq3", "/opt/data/x.sq3"},
        {"/a/./b/", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a"},
        {"/a/b/.", "/a/b"},
        {"/a/../../b", "/../b"},
        {"C:/../x", "C:/x"},
        {"data/sub/../x.sq3", "data/x.sq3"},
        {"data/../x/../y", "data/x/y"},
        {"C:\\data\\x.sq3", "C:/data/x.sq3"},
        {"dir\\", "dir/"},
        {"/..", "/.."},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ResolvePath(input), expected) << "input: " << input;
}

// "%NAME%" finds the variable whatever its case, while "$NAME" needs the exact case. With HOMEDIR
// unset, "$HOMEDIR" matches HOME followed by the text "DIR". An unknown "%...%" stays as written.
TEST_F(PathResolutionTest, ExpandsEnvironmentReferences) {
    SetEnv("HOME", "/home/u");
    unsetenv("HOMEDIR");
    unsetenv("home");
    EXPECT_EQ(ResolvePath("%HOME%/x"), "/home/u/x");
    EXPECT_EQ(ResolvePath("%home%/x"), "/home/u/x");
    EXPECT_EQ(ResolvePath("$HOME/x"), "/home/u/x");
    EXPECT_EQ(ResolvePath("$home/x"), "$home/x");
    EXPECT_EQ(ResolvePath("$HOMEDIR"), "/home/uDIR");
    SetEnv("HOMEDIR", "/srv/h");
    EXPECT_EQ(ResolvePath("$HOMEDIR"), "/srv/h");
    EXPECT_EQ(ResolvePath("%NOSUCHVAR_TUNOX%/x"), "%NOSUCHVAR_TUNOX%/x");
    EXPECT_EQ(ResolvePath("%HOME%/$HOMEDIR"), "/home/u//srv/h");
}

TEST_F(PathResolutionTest, ValuesAreNotResolvedAgain) {
    // A value is used as it stands: its "./" is not resolved again, but a result that is a bare
    // name still goes under the program directory.
    SetEnv("TUNOX_DATA", "./d");
    EXPECT_EQ(ResolvePath("%TUNOX_DATA%/x"), "./d/x");
    SetEnv("TUNOX_F", "x.sq3");
    EXPECT_EQ(ResolvePath("%TUNOX_F%"), "/opt/tool/x.sq3");
    // Backslashes that come from a value are not turned into slashes.
    SetEnv("TUNOX_DRIVE", "C:\\\\data");
    EXPECT_EQ(ResolvePath("%TUNOX_DRIVE%"), "C:\\data");
}

TEST_F(PathResolutionTest, ProgramDirectoryIsTakenAsItIs) {
    // The program's own folder holds characters that would be references or
    // separators in a text the user wrote.
    AppExeName = "/srv/b$HOME%HOME%\\x/bin/TunoxBackup";
    SetEnv("HOME", "/home/u");
    // Only the user's text is expanded and split. "../../x" climbs over "bin" and then over
    // "b$HOME%HOME%\x" as a single folder, which gives "/srv/x".
    const std::pair<const char*, const char*> cases[] = {
        {".", "/srv/b$HOME%HOME%\\x/bin"},
        {"./Backup/x.sq3", "/srv/b$HOME%HOME%\\x/bin/Backup/x.sq3"},
        {"../x", "/srv/b$HOME%HOME%\\x/x"},
        {"../../x", "/srv/x"},
        {"./../x", "/srv/b$HOME%HOME%\\x/x"},
        {"./$HOME/x", "/srv/b$HOME%HOME%\\x/bin//home/u/x"},
        {"../%HOME%", "/srv/b$HOME%HOME%\\x//home/u"},
        {"x.sq3", "/srv/b$HOME%HOME%\\x/bin/x.sq3"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ResolvePath(input), expected) << "input: " << input;
}

TEST(ExpandEnvVarsTest, OnePassOverAnExplicitEnvironment) {
    // A reference that a value brings in is replaced only when its variable
    // comes later in the walk.
    const std::vector<std::string> environment = {"A=%B%", "B=bee"};
    // "%A%" becomes "%B%", and B comes later in the list, so the same walk replaces it with "bee".
    EXPECT_EQ(ExpandEnvVars("%A%", environment), "bee");
    EXPECT_EQ(ExpandEnvVars("%B%%A%", {"B=bee", "A=%B%"}), "bee%B%");
    // The dollar form walks the sorted list from its end: longer names first.
    EXPECT_EQ(ExpandEnvVars("$AB-$A", {"A=1", "AB=2"}), "2-1");
    // Entries that are too short or begin with "=" are skipped.
    EXPECT_EQ(ExpandEnvVars("%X%", {"X", "=X=1"}), "%X%");
    // A text without references comes back unchanged.
    EXPECT_EQ(ExpandEnvVars("no references", {"A=1"}), "no references");
}

TEST(UnifyPathDelimitersTest, TurnsBackslashesIntoSlashes) {
    std::string path = "a\\b\\c";
    UnifyPathDelimiters(path);
    EXPECT_EQ(path, "a/b/c");
}

}  // namespace
}  // namespace tunox
