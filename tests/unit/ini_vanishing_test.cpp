// An INI file that disappears between the search that found it and the
// read (another program replacing or removing it): the run must stop with
// the file error, never go on with the defaults in place of the settings it
// was meant to use. The search and the read are separate steps of the INI
// step; the file is removed between the two.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

#include "app/app_state.h"
#include "app/ini_location.h"
#include "database/module_state.h"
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

// Put in place of standard output's buffer, removes a file the first time
// anything is written: with Verbose, the redirection names its target right
// after it found the file and before it reads it. The buffer is put back
// when this is destroyed.
class RemovedWhenOutputComes : public std::streambuf {
public:
    explicit RemovedWhenOutputComes(std::string path) : path_(std::move(path)), saved_(std::cout.rdbuf(this)) {}
    ~RemovedWhenOutputComes() override { std::cout.rdbuf(saved_); }
    RemovedWhenOutputComes(const RemovedWhenOutputComes&) = delete;
    RemovedWhenOutputComes& operator=(const RemovedWhenOutputComes&) = delete;
    bool Removed() const { return removed_; }

protected:
    int_type overflow(int_type c) override {
        Remove();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        Remove();
        return count;
    }

private:
    void Remove() {
        if (!removed_) removed_ = unlink(path_.c_str()) == 0;
    }
    std::string path_;
    std::streambuf* saved_;
    bool removed_ = false;
};

TEST_F(IniVanishing, RedirectionTargetGoneAfterItsTestIsAFileError) {
    // The target is read only after it was found to exist; the read of a
    // file found a moment ago must not take "gone" for "empty".
    const std::string target = folder.File("Real.ini");
    std::ofstream(target) << "[DB]\nProtocol=postgresql\nDatabase=tunox\n";
    IniFileName = folder.File("Tunox.ini");
    std::ofstream(IniFileName) << "[Programm]\nIniLocation=" << target << "\n";
    const bool savedVerbose = Verbose;
    Verbose = true;
    {
        const RemovedWhenOutputComes removing(target);
        try {
            ReadIniFileWithRedirection(true);
            ADD_FAILURE() << "a vanished redirection target must not read as an empty file";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Unable to open file \"" + target + "\": No such file or directory");
        }
        EXPECT_TRUE(removing.Removed()) << "the target was never named before its read";
    }
    Verbose = savedVerbose;
}

}  // namespace
}  // namespace tunox
