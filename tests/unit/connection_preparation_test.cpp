/*
 * Tests PrepareConnection, which fills in a connection's client library and host before
 * connecting, using a probe that reports whether a library name loads. FakeProbe answers from a
 * fixed set and records every name asked, so the tests see both the choice and the order of the
 * search. MySQL and MariaDB protocols search client libraries. SQLite looks for one library and
 * gets localhost for a blank host. OleDB fills Database from ConnectionStringTemplate.
 */
#include "database/connection_preparation.h"

#include <gtest/gtest.h>

#include <set>

#include "database/module_state.h"

namespace tunox {
namespace {

// A probe that "loads" exactly the named libraries and records every name asked.
struct FakeProbe {
    std::set<std::string> present;
    std::vector<std::string> asked;
    LibraryProbe Probe() {
        // The lambda captures this, so the FakeProbe must outlive each PrepareConnection call that
        // uses it.
        return [this](const std::string& name) {
            asked.push_back(name);
            return present.count(name) != 0;
        };
    }
};

TEST(PrepareConnection, MysqlLibrariesAreSearchedNewestFirstMysqlBeforeMariadb) {
    struct Case {
        const char* protocol;
        std::set<std::string> present;
        const char* expected;
    };
    // Versions are tried from newest down, and at each version libmysqlclient before
    // libmariadbclient. With .21 and .25 present, .25 wins; with two .18 libraries, mysql wins. A
    // .14 library or libmariadb.so.3 lies outside the search and leaves the location empty.
    const Case cases[] = {
        {"mysql-5", {"libmysqlclient.so.21", "libmariadbclient.so.25"}, "libmariadbclient.so.25"},
        {"MariaDB-10", {"libmysqlclient.so.18", "libmariadbclient.so.18"}, "libmysqlclient.so.18"},
        {"mysql-5", {"libmysqlclient.so.14"}, ""},
        {"mariadb", {"libmysqlclient.so.30", "libmysqlclient.so.15"}, "libmysqlclient.so.30"},
        {"mysql", {"libmariadbclient.so.15"}, "libmariadbclient.so.15"},
        {"mysql", {"libmariadb.so.3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        FakeProbe probe{c.present, {}};
        TZConnection connection;
        connection.Protocol = c.protocol;
        PrepareConnection(connection, probe.Probe());
        EXPECT_EQ(connection.LibraryLocation, c.expected);
        EXPECT_EQ(connection.HostName, "");
    }
}

TEST(PrepareConnection, AllCandidatesAreTriedInOrderWhenNoneLoads) {
    FakeProbe probe;
    TZConnection connection;
    connection.Protocol = "mysql-5";
    PrepareConnection(connection, probe.Probe());
    // The 32 names are versions 30 down to 15, each tried once for libmysqlclient and once for
    // libmariadbclient.
    ASSERT_EQ(probe.asked.size(), 32u);
    EXPECT_EQ(probe.asked[0], "libmysqlclient.so.30");
    EXPECT_EQ(probe.asked[1], "libmariadbclient.so.30");
    EXPECT_EQ(probe.asked[2], "libmysqlclient.so.29");
    EXPECT_EQ(probe.asked[31], "libmariadbclient.so.15");
}

TEST(PrepareConnection, SqliteGetsItsLibraryAndLocalhost) {
    // A host of only blanks or a tab counts as empty and becomes localhost; a host that is set is
    // kept, and a library that does not load leaves the location empty.
    for (const char* host : {"", "   ", "\t"}) {
        FakeProbe probe{{"libsqlite3.so.0"}, {}};
        TZConnection connection;
        connection.Protocol = "sqlite-3";
        connection.HostName = host;
        PrepareConnection(connection, probe.Probe());
        EXPECT_EQ(connection.LibraryLocation, "libsqlite3.so.0");
        EXPECT_EQ(connection.HostName, "localhost");
    }
    FakeProbe none;
    TZConnection connection;
    connection.Protocol = "SQLite";
    connection.HostName = "db.example";
    PrepareConnection(connection, none.Probe());
    EXPECT_EQ(connection.LibraryLocation, "");
    EXPECT_EQ(connection.HostName, "db.example");
}

TEST(PrepareConnection, AConfiguredLibraryTurnsOffTheSearchButNotTheHostRule) {
    FakeProbe probe{{"libsqlite3.so.0"}, {}};
    TZConnection connection;
    connection.Protocol = "sqlite-3";
    connection.LibraryLocation = "/opt/lib/libsqlite3.so";
    PrepareConnection(connection, probe.Probe());
    EXPECT_EQ(connection.LibraryLocation, "/opt/lib/libsqlite3.so");
    EXPECT_EQ(connection.HostName, "localhost");
    EXPECT_TRUE(probe.asked.empty());
}

TEST(PrepareConnection, OtherServersAreLeftToTheDriverDefaults) {
    // PostgreSQL, FreeTDS and an empty protocol get no library, host or database change, even with
    // matching libraries present.
    for (const char* protocol : {"postgresql-9", "FreeTDS_MsSQL>=2005", ""}) {
        FakeProbe probe{{"libpq.so.5", "libsybdb.so.5", "libsqlite3.so.0", "libmysqlclient.so.21"}, {}};
        TZConnection connection;
        connection.Protocol = protocol;
        connection.Database = "db";
        PrepareConnection(connection, probe.Probe());
        EXPECT_EQ(connection.LibraryLocation, "");
        EXPECT_EQ(connection.HostName, "");
        EXPECT_EQ(connection.Database, "db");
        EXPECT_TRUE(probe.asked.empty());
    }
}

TEST(PrepareConnection, OleDbFillsTheConnectionStringTemplate) {
    const std::string saved = ConnectionStringTemplate;
    // Placeholders are replaced with exact case, %HOST% before %PORT%, so the host srv%PORT% has
    // its own placeholder filled and becomes srv1433, while %host% stays as written.
    ConnectionStringTemplate = "Server=%HOST%,%PORT%;Database=%DB%;Uid=%USER%;Pwd=%PWD%;x=%host%";
    FakeProbe probe;
    TZConnection connection;
    connection.Protocol = "OleDB";
    connection.HostName = "srv%PORT%";
    connection.Port = 1433;
    connection.Database = "tunox";
    connection.User = "sa";
    connection.Password = "p w";
    PrepareConnection(connection, probe.Probe());
    EXPECT_EQ(connection.Database, "Server=srv1433,1433;Database=tunox;Uid=sa;Pwd=p w;x=%host%");

    // An empty template empties Database instead of keeping the old name.
    ConnectionStringTemplate = "";
    connection.Database = "tunox";
    PrepareConnection(connection, probe.Probe());
    EXPECT_EQ(connection.Database, "");

    ConnectionStringTemplate = "Server=%HOST%";
    connection.Database = "tunox";
    // Once a library location is set, the template is not applied and Database keeps tunox.
    connection.LibraryLocation = "libsybdb.so.5";
    PrepareConnection(connection, probe.Probe());
    EXPECT_EQ(connection.Database, "tunox");
    // The template is global, so it is put back for the tests that follow.
    ConnectionStringTemplate = saved;
}

}  // namespace
}  // namespace tunox
