// The INI step seen through the module state it leaves: IniFileName,
// SourceDbType and the settings of SourceConnection.

#include "app/ini_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ini_location.h"
#include "database/module_state.h"
#include "support/password_c_text.h"
#include "support/scoped_env.h"
#include "support/temp_directory.h"
#include "support/test_files.h"
#include "util/app_path.h"

namespace tunox {
namespace {

using test::ScopedEnv;
using test::TempDirectory;
using test::WriteFile;

// Each test runs in a private temporary tree. HOME points at its home folder and AppExeName at a
// program under prog, so files resolved beside the program or in the home folder land there. The
// destructor clears the two global file names.
class IniSettingsTest : public testing::Test {
protected:
    // home_ is built from a path inside temp_, which works because temp_ is declared, and so
    // constructed, before it.
    IniSettingsTest() : home_("HOME", temp_.File("home")) {
        AppExeName = temp_.File("prog/TunoxBackup");
        std::filesystem::create_directories(temp_.File("prog"));
        std::filesystem::create_directories(temp_.File("home"));
    }
    ~IniSettingsTest() override {
        AppExeName.clear();
        IniFileName.clear();
    }

    // Runs the INI step with the given arguments; returns what it printed.
    std::string Read(std::vector<std::string> arguments = {}) {
        // Standard output is captured around ReadIniSettings so tests can compare the lines it
        // prints, such as the INI file it uses.
        testing::internal::CaptureStdout();
        ReadIniSettings(CommandLine(std::move(arguments)));
        return testing::internal::GetCapturedStdout();
    }
    // Writes Tunox.ini beside the program.
    void Ini(std::string_view text) { WriteFile(Prog("Tunox.ini"), text); }
    std::string Prog(std::string_view name) const { return temp_.File("prog/" + std::string(name)); }

    TempDirectory temp_;
    ScopedEnv home_;
    DatabaseModule module_;
};

// With no INI file anywhere, the step still names Tunox.ini beside the program. It sets up SQLite
// on Tunox.sq3 in the same folder with every server setting empty.
TEST_F(IniSettingsTest, NoIniFileGivesSQLiteBesideTheProgram) {
    EXPECT_EQ(Read(), "Use INI file: " + Prog("Tunox.ini") + "\n");
    EXPECT_EQ(IniFileName, Prog("Tunox.ini"));
    EXPECT_EQ(SourceDbType, dbtSQLite);
    const TZConnection& c = *SourceConnection;
    EXPECT_EQ(c.Protocol, "sqlite");
    EXPECT_EQ(c.ClientCodepage, "UTF-8");
    EXPECT_EQ(c.Database, Prog("Tunox.sq3"));
    EXPECT_EQ(SourceDatabaseName, Prog("Tunox.sq3"));
    EXPECT_EQ(c.HostName, "");
    EXPECT_EQ(c.Port, 0);
    EXPECT_EQ(c.Catalog, "");
    EXPECT_EQ(c.User, "");
    EXPECT_EQ(c.Password, "");
    EXPECT_EQ(c.LibraryLocation, "");
    EXPECT_EQ(c.Properties.Count(), 0);
    EXPECT_EQ(ConnectionStringTemplate, "");
}

TEST_F(IniSettingsTest, SQLiteSettings) {
    // The INI lies elsewhere: "./" still means the program directory.
    const std::string ini = temp_.File("conf/other.ini");
    WriteFile(ini,
              "[DB]\nProtocol=SQLite-3\nHostName=h1\nPort=12\nDatabase=./data/x.sq3\nUser=anna\n"
              "Password=pw\nConnectionString=cs\nLibraryLocation=!/lib/none.so\n"
              "[DB_Properties]\nkey=value\n");
    // -i selects the INI file. For SQLite, host, port, user and password are still taken, but
    // LibraryLocation, [DB_Properties] and ConnectionString are not.
    Read({"-i", ini});
    EXPECT_EQ(IniFileName, ini);
    EXPECT_EQ(SourceDbType, dbtSQLite);
    const TZConnection& c = *SourceConnection;
    EXPECT_EQ(c.HostName, "h1");
    EXPECT_EQ(c.Port, 12);
    EXPECT_EQ(c.Database, Prog("data/x.sq3"));
    EXPECT_EQ(c.User, "anna");
    EXPECT_EQ(c.Password, "pw");
    EXPECT_EQ(c.LibraryLocation, "");    // ignored for SQLite
    EXPECT_EQ(c.Properties.Count(), 0);  // [DB_Properties] ignored for SQLite
    EXPECT_EQ(ConnectionStringTemplate, "");
}

// With no Database key, the SQLite file defaults to Tunox.sq3 in the INI file's folder, not the
// program's.
TEST_F(IniSettingsTest, SQLiteDatabaseDefaultsBesideTheIniFile) {
    const std::string ini = temp_.File("conf/other.ini");
    WriteFile(ini, "[DB]\nUser=u\n");
    Read({"-i", ini});
    EXPECT_EQ(SourceConnection->Database, temp_.File("conf/Tunox.sq3"));
}

// A Database key that is present but empty yields an empty path, not the default.
TEST_F(IniSettingsTest, SQLiteDatabasePresentButEmpty) {
    Ini("[DB]\nDatabase=\n");
    Read();
    EXPECT_EQ(SourceConnection->Database, "");
}

// %HOME% is expanded from the environment and the backslashes become slashes, giving
// home/data/x.sq3.
TEST_F(IniSettingsTest, SQLiteDatabaseWithEnvironmentReference) {
    Ini("[DB]\nDatabase=%HOME%\\data\\x.sq3\n");
    Read();
    EXPECT_EQ(SourceConnection->Database, temp_.File("home/data/x.sq3"));
}

// For a server protocol the defaults are localhost, port 3306 and tunox for database and catalog.
// The protocol value is cut down to mariadb.
TEST_F(IniSettingsTest, ServerDefaults) {
    Ini("[DB]\nProtocol=MariaDB-10\n");
    Read();
    EXPECT_EQ(SourceDbType, dbtMySQL);
    const TZConnection& c = *SourceConnection;
    EXPECT_EQ(c.Protocol, "mariadb");
    EXPECT_EQ(c.HostName, "localhost");
    EXPECT_EQ(c.Port, 3306);
    EXPECT_EQ(c.Database, "tunox");
    EXPECT_EQ(c.Catalog, "tunox");
    EXPECT_EQ(SourceDatabaseName, "tunox");
    EXPECT_EQ(c.User, "");
    EXPECT_EQ(c.Password, "");
    EXPECT_EQ(ConnectionStringTemplate, "");
}

// Present-but-empty differs by key: HostName stays empty while Port falls back to 3306. Properties
// keep file order, and a repeated key replaces the first in place, so sslmode ends as require at
// index 0 and the empty value stays as "empty=".
TEST_F(IniSettingsTest, ServerSettings) {
    Ini("[DB]\nProtocol=postgresql-9\nHostName=\nPort=\nDatabase=./stock\nUser=anna\nPassword=\"q\"\n"
        "ConnectionString=Provider=x;Data Source=%s\n"
        "[DB_Properties]\nsslmode=disable\ntimeout=5\nempty=\nsslmode=require\n");
    Read();
    EXPECT_EQ(SourceDbType, dbtPostgreSQL);
    const TZConnection& c = *SourceConnection;
    EXPECT_EQ(c.HostName, "");         // present and empty: not "localhost"
    EXPECT_EQ(c.Port, 3306);           // present and empty: the default
    EXPECT_EQ(c.Database, "./stock");  // a server database name is not a path
    EXPECT_EQ(c.Catalog, "./stock");
    EXPECT_EQ(c.User, "anna");
    EXPECT_EQ(c.Password, "\"q\"");  // quotes belong to the value
    EXPECT_EQ(ConnectionStringTemplate, "Provider=x;Data Source=%s");
    ASSERT_EQ(c.Properties.Count(), 3);
    EXPECT_EQ(c.Properties[0], "sslmode=require");  // replaced in place
    EXPECT_EQ(c.Properties[1], "timeout=5");
    EXPECT_EQ(c.Properties[2], "empty=");
}

TEST_F(IniSettingsTest, PortThatIsNoNumberGivesTheDefaultOfTheKind) {
    Ini("[DB]\nProtocol=mysql\nPort=abc\n");
    Read();
    EXPECT_EQ(SourceConnection->Port, 3306);
}

// An unrecognized protocol leaves SourceDbType at dbtUnknown and Protocol empty, yet the server
// defaults still apply.
TEST_F(IniSettingsTest, UnknownProtocolIsTreatedAsServer) {
    Ini("[DB]\nProtocol=firebird\n");
    Read();
    EXPECT_EQ(SourceDbType, dbtUnknown);
    EXPECT_EQ(SourceConnection->Protocol, "");
    EXPECT_EQ(SourceConnection->HostName, "localhost");
    EXPECT_EQ(SourceConnection->Database, "tunox");
}

TEST_F(IniSettingsTest, LibraryLocation) {
    WriteFile(Prog("libnotalib.so"), "not a library");
    struct Case {
        std::string value;
        std::string expected;
    };
    // Without a leading "!", a path is taken only if the file exists and loads, and a bare name is
    // looked for beside the program. With "!" the path is forced after variables are expanded and
    // a bare name is placed beside the program; "!" alone gives nothing.
    const Case cases[] = {
        {"!libfoo.so", Prog("libfoo.so")},                  // forced, bare name beside the program
        {"!%HOME%/lib/x.so", temp_.File("home/lib/x.so")},  // forced, resolved
        {"/nonexistent/libx.so.1", ""},                     // missing: not taken
        {Prog("libnotalib.so"), ""},                        // exists, cannot be loaded
        {"libc.so.6", ""},                                  // bare name: beside the program, missing
        {"!", ""},
    };
    for (const Case& c : cases) {
        // Cleared before each case so an earlier case's result cannot pass for this one's.
        SourceConnection->LibraryLocation.clear();
        Ini("[DB]\nProtocol=mysql\nLibraryLocation=" + c.value + "\n");
        Read();
        EXPECT_EQ(SourceConnection->LibraryLocation, c.expected) << c.value;
    }
}

TEST_F(IniSettingsTest, LoadableLibraryIsTaken) {
    // The C library of this very process: an existing, loadable file.
    std::string libc;
    // Each existing candidate overwrites libc, so the last one found in the list is used.
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6",
                                  "/lib/aarch64-linux-gnu/libc.so.6", "/usr/lib64/libc.so.6", "/lib64/libc.so.6"})
        if (std::filesystem::exists(candidate)) libc = candidate;
    ASSERT_FALSE(libc.empty()) << "no libc.so.6 found to load";
    Ini("[DB]\nProtocol=mysql\nLibraryLocation=" + libc + "\n");
    Read();
    EXPECT_EQ(SourceConnection->LibraryLocation, libc);
}

TEST_F(IniSettingsTest, DuplicateAndOddSections) {
    // Only the first section matching without regard to case supplies values. "[ DB ]" is a
    // different name and the later [db] is ignored, so HostName falls back to localhost.
    Ini("[DB]\nProtocol=mysql\nUser=first\n[ DB ]\nHostName=blank\n[db]\nUser=second\nHostName=second\n");
    Read();
    EXPECT_EQ(SourceConnection->User, "first");
    EXPECT_EQ(SourceConnection->HostName, "localhost");
}

// IniLocation in [Programm] redirects to the target, which then supplies every setting and the
// folder for the SQLite default. With Verbose the redirection is printed before the file in use is
// named.
TEST_F(IniSettingsTest, RedirectionTargetSuppliesTheSettings) {
    const std::string target = temp_.File("shared/Tunox.ini");
    WriteFile(target, "[Programm]\nIniLocation=" + (temp_.File("third.ini")) + "\n[DB]\nUser=target\n");
    WriteFile(temp_.File("third.ini"), "[DB]\nUser=third\n");
    Ini("[Programm]\nIniLocation=" + target + "\n[DB]\nUser=first\n");
    Verbose = true;
    const std::string out = Read();
    EXPECT_EQ(IniFileName, target);
    EXPECT_EQ(SourceConnection->User, "target");
    EXPECT_EQ(SourceConnection->Database, temp_.File("shared/Tunox.sq3"));
    // The target's own IniLocation is not followed.
    EXPECT_EQ(out, "Parameter [Programm] IniLocation=" + target + "\nUse INI file: " + target + "\n");
}

TEST_F(IniSettingsTest, MissingTargetTakenWithDefaults) {
    const std::string target = temp_.File("elsewhere/Tunox.ini");
    // A missing redirection target is still taken as the INI file. Its defaults apply, and the
    // first file's mysql settings are dropped.
    Ini("[Programm]\nIniLocation=" + target + "\nIniLocationOnly=1\n[DB]\nProtocol=mysql\nUser=first\n");
    Read();
    EXPECT_EQ(IniFileName, target);
    EXPECT_EQ(SourceDbType, dbtSQLite);
    EXPECT_EQ(SourceConnection->User, "");
    EXPECT_EQ(SourceConnection->Database, temp_.File("elsewhere/Tunox.sq3"));
}

TEST_F(IniSettingsTest, PasswordAndPasswordC) {
    const std::string scrambled = test::MakePasswordC("from-c");
    struct Case {
        std::string lines;
        std::string expected;
    };
    // A non-empty Password wins; otherwise PasswordC is decoded.
    const Case cases[] = {
        {"Password=plain\nPasswordC=" + scrambled + "\n", "plain"},  // Password wins
        {"Password=\nPasswordC=" + scrambled + "\n", "from-c"},      // empty Password: PasswordC
        {"PasswordC=" + scrambled + "\n", "from-c"},
        {"PasswordC=" + test::MakePasswordC("x", test::kBuildPasswordCKey, "", false) + "\n", "x"},
        {"PasswordC=%%%%\n", ""},  // no Base64 characters: no bytes, empty password
        {"", ""},
    };
    // Every case runs for a file-based and a server protocol, and Password is cleared first so a
    // previous case's value cannot remain.
    for (const char* protocol : {"sqlite", "mysql"}) {
        for (const Case& c : cases) {
            SourceConnection->Password.clear();
            Ini(std::string("[DB]\nProtocol=") + protocol + "\n" + c.lines);
            Read();
            EXPECT_EQ(SourceConnection->Password, c.expected) << protocol << " " << c.lines;
        }
    }
}

// The /etc candidate is the program's base name with .ini in place of any extension, placed in the
// given folder when one is passed.
TEST(IniSearch, EtcCandidateName) {
    EXPECT_EQ(EtcIniFileName("/opt/tool/TunoxBackup"), "/etc/TunoxBackup.ini");
    EXPECT_EQ(EtcIniFileName("/opt/tool/tunox.backup"), "/etc/tunox.ini");
    EXPECT_EQ(EtcIniFileName("/opt/tool/TunoxBackup", "/x/"), "/x/TunoxBackup.ini");
}

// Each write adds a candidate that ranks higher. The result moves from the /etc file to
// home/.tunox, then home/Tunox/Tunox.ini, then Tunox.ini beside the program.
TEST_F(IniSettingsTest, EtcCandidateComesLast) {
    const std::string etc = temp_.File("etc/");
    WriteFile(etc + "TunoxBackup.ini", "[DB]\n");
    EXPECT_EQ(FindIniFile("", etc), etc + "TunoxBackup.ini");
    WriteFile(temp_.File("home/.tunox"), "[DB]\n");
    EXPECT_EQ(FindIniFile("", etc), temp_.File("home/.tunox"));
    WriteFile(temp_.File("home/Tunox/Tunox.ini"), "[DB]\n");
    EXPECT_EQ(FindIniFile("", etc), temp_.File("home/Tunox/Tunox.ini"));
    Ini("[DB]\n");
    EXPECT_EQ(FindIniFile("", etc), Prog("Tunox.ini"));
}

}  // namespace
}  // namespace tunox
