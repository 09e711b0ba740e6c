// An INI file that disappears between the search that found it and the
// read (another program replacing or removing it): the run must stop with
// the file error, never go on with the defaults in place of the settings it
// was meant to use. The search and the read are separate steps of the INI
// step; the file is removed between the two.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/app_state.h"
#include "app/ini_location.h"
#include "support/temp_directory.h"
#include "util/app_path.h"
#include "util/exception.h"

namespace tunox {
namespace {

class IniVanishing : public ::testing::Test {
protected:
    void SetUp() override {
        savedExe = AppExeName;
        AppExeName = folder.File("TunoxBackup");
        // The search also looks in the home folder: one without INI files.
        if (const char* home = getenv("HOME")) savedHome = home;
        setenv("HOME", folder.File("home").c_str(), 1);
    }
    void TearDown() override {
        AppExeName = savedExe;
        if (savedHome.empty())
            unsetenv("HOME");
        else
            setenv("HOME", savedHome.c_str(), 1);
        IniFileName.clear();
    }

    test::TempDirectory folder;
    std::string savedExe;
    std::string savedHome;
};

TEST_F(IniVanishing, FirstFileGoneAfterTheSearchIsAFileError) {
    const std::string ini = folder.File("Tunox.ini");
    std::ofstream(ini) << "[DB]\nProtocol=postgresql\nDatabase=tunox\n";
    bool found = false;
    IniFileName = FindIniFile("", folder.File("etc/"), &found);
    ASSERT_EQ(IniFileName, ini);
    ASSERT_TRUE(found);

    ASSERT_EQ(unlink(ini.c_str()), 0);
    try {
        ReadIniFileWithRedirection(found);
        FAIL() << "a vanished INI file must not read as an empty one";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Unable to open file \"" + ini + "\": No such file or directory");
    }
}

TEST_F(IniVanishing, NoFileAnywhereStillMeansTheDefaults) {
    bool found = true;
    IniFileName = FindIniFile("", folder.File("etc/"), &found);
    EXPECT_FALSE(found);
    const IniFile ini = ReadIniFileWithRedirection(found);
    EXPECT_EQ(ini.ReadString("DB", "Protocol", "sqlite"), "sqlite");
}

TEST_F(IniVanishing, RedirectionTargetGoneAfterItsTestIsAFileError) {
    // The target is read only after it was found to exist; the read of a
    // file found a moment ago must not take "gone" for "empty".
    const std::string target = folder.File("Real.ini");
    EXPECT_TRUE(LoadIniText(target).text.empty()) << "not required: a missing file reads as empty";
    EXPECT_THROW(LoadIniText(target, true), EFOpenError);
}

}  // namespace
}  // namespace tunox
