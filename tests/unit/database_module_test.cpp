/*
 * Tests DatabaseModule, whose lifetime creates and releases the shared table list, the source and
 * backup connections and their queries. Also tests SetupProtocol, which turns a protocol text into
 * a dialect code and sets the connection's protocol and client codepage.
 */
#include <gtest/gtest.h>

#include "database/module_state.h"
#include "database/protocol_setup.h"

namespace tunox {
namespace {

TEST(DatabaseModuleTest, StartsWithDisconnectedConnectionsAndTheCatalogue) {
    DatabaseModule module;
    ASSERT_TRUE(TableList);
    // The catalogue holds 32 table names, mp3 first and param last; the loop checks the last five
    // counting from the end.
    ASSERT_EQ(TableList->Count(), 32);
    EXPECT_EQ((*TableList)[0], "mp3");
    EXPECT_EQ((*TableList)[31], "param");
    const char* fromTheEnd[] = {"param", "recht", "foto", "adr", "tree_typ"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*TableList)[31 - i], fromTheEnd[i]);

    for (TZConnection* connection : {SourceConnection.get(), BackupConnection.get()}) {
        EXPECT_FALSE(connection->Connected());
        EXPECT_EQ(connection->ClientCodepage, "UTF8");
        EXPECT_EQ(connection->ControlsCodePage, cCP_UTF8);
        EXPECT_EQ(connection->LibraryLocation, "");
    }
    EXPECT_EQ(SourceQuery->Connection(), SourceConnection.get());
    EXPECT_EQ(BackupQuery->Connection(), BackupConnection.get());

    // Calling InitTableList again still gives 32 names, so it refills the list instead of adding
    // to it.
    InitTableList();
    EXPECT_EQ(TableList->Count(), 32);
    InitProtocolLists();
    EXPECT_EQ(ProtocolList->Count(), 5);
    EXPECT_EQ(DbTypeNames->Count(), 8);
}

TEST(DatabaseModuleTest, ShutDownReleasesEverything) {
    { DatabaseModule module; }
    EXPECT_FALSE(TableList);
    EXPECT_FALSE(SourceConnection);
    EXPECT_FALSE(BackupQuery);
}

TEST(SetupProtocolTest, MapsProtocolTextsToKinds) {
    DatabaseModule module;
    struct Case {
        const char* text;
        const char* protocol;
        TDbType type;
        const char* codepage;
    };
    // A text naming two kinds resolves to mariadb or sqlite, not mysql. Each kind has its own
    // spelling of the codepage, and every MS text becomes OleDB with dbtMsSQL.
    const Case cases[] = {
        {"sqlite", "sqlite", dbtSQLite, "UTF-8"},
        {"SQLite", "sqlite", dbtSQLite, "UTF-8"},
        {"sqlite-3", "sqlite", dbtSQLite, "UTF-8"},
        {"MariaDB-10", "mariadb", dbtMySQL, "utf8"},
        {"mysql-5", "mysql", dbtMySQL, "utf8"},
        {"mariadb-mysql", "mariadb", dbtMySQL, "utf8"},
        {"sqlite-mysql", "sqlite", dbtSQLite, "UTF-8"},
        {"postgresql-9", "postgresql", dbtPostgreSQL, "UTF8"},
        {"PostgreSQL", "postgresql", dbtPostgreSQL, "UTF8"},
        {"FreeTDS_MsSQL>=2005", "OleDB", dbtMsSQL, "UTF-8"},
        {"mssql", "OleDB", dbtMsSQL, "UTF-8"},
        {"oledb", "OleDB", dbtMsSQL, "UTF-8"},
    };
    for (const Case& c : cases) {
        TZConnection connection;
        EXPECT_EQ(SetupProtocol(c.text, connection), c.type) << c.text;
        EXPECT_EQ(connection.Protocol, c.protocol) << c.text;
        EXPECT_EQ(connection.ClientCodepage, c.codepage) << c.text;
        EXPECT_FALSE(connection.Connected());
    }
}

TEST(SetupProtocolTest, UnknownKindsSelectNothing) {
    DatabaseModule module;
    // postgres is not a known text although PostgreSQL is; an unknown text leaves Protocol empty
    // and the codepage as it was.
    for (const char* text : {"postgres", "firebird", ""}) {
        TZConnection connection;
        connection.ClientCodepage = "UTF8";
        EXPECT_EQ(SetupProtocol(text, connection), dbtUnknown) << text;
        EXPECT_EQ(connection.Protocol, "");
        EXPECT_EQ(connection.ClientCodepage, "UTF8");
    }
    // NormalizeProtocol returns a text it does not know unchanged.
    EXPECT_EQ(NormalizeProtocol("Firebird-3"), "Firebird-3");
}

}  // namespace
}  // namespace tunox
