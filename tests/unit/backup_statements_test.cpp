// The statements and names that the backup derives from the source's kind.
#include <gtest/gtest.h>

#include "database/access_protocol.h"
#include "database/backup/source_snapshot.h"
#include "database/backup/table_copy.h"
#include "util/message_text.h"

namespace tunox {
namespace {

// Version7ProtocolName ignores case, as sqlite and SQLite show; oledb gets the FreeTDS name,
// firebird keeps its bare name and an empty kind gives an empty name.
TEST(AccessProtocol, SourceKindsGetTheirVersionedNames) {
    const struct {
        const char* kind;
        const char* name;
    } cases[] = {
        {"sqlite", "sqlite-3"},
        {"SQLite", "sqlite-3"},
        {"mariadb", "MariaDB-10"},
        {"mysql", "mysql-5"},
        {"postgresql", "postgresql-9"},
        {"OleDB", "FreeTDS_MsSQL>=2005"},
        {"oledb", "FreeTDS_MsSQL>=2005"},
        {"firebird", "firebird"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Version7ProtocolName(c.kind), c.name) << c.kind;
}

// SetAccessProtocols rewrites both connections in place. By default the source gets its versioned
// name, so postgresql becomes postgresql-9, and the backup is named sqlite-3.
TEST(AccessProtocol, BackupIsSqlite3AndOtherNamingsLeaveTheSource) {
    TZConnection source, backup;
    source.Protocol = "postgresql";
    SetAccessProtocols(source, backup);
    EXPECT_EQ(source.Protocol, "postgresql-9");
    EXPECT_EQ(backup.Protocol, "sqlite-3");

    source.Protocol = "mariadb";
    // With a third argument of 6 the source text stays as given and the backup gets the bare
    // sqlite name instead of sqlite-3.
    SetAccessProtocols(source, backup, 6);
    EXPECT_EQ(source.Protocol, "mariadb");
    EXPECT_EQ(backup.Protocol, "sqlite");
}

// SourceSelectStatement quotes the table name in each dialect's own way and changes its case where
// the dialect folds names: Firebird to upper case, PostgreSQL to lower case. The code 8 and
// dbtUnknown fall back to double quotes with the case kept.
TEST(TableCopy, SelectStatementFollowsTheSourceDialect) {
    const struct {
        TDbType type;
        const char* statement;
    } cases[] = {
        {dbtSQLite, "SELECT * FROM `Tree_Typ`"},     {dbtMySQL, "SELECT * FROM Tree_Typ"},
        {dbtFirebird, "SELECT * FROM \"TREE_TYP\""}, {dbtPostgreSQL, "SELECT * FROM \"tree_typ\""},
        {dbtMsSQL, "SELECT * FROM [Tree_Typ]"},      {dbtFreeTDSMsSQL, "SELECT * FROM [Tree_Typ]"},
        {dbtSybase, "SELECT * FROM [Tree_Typ]"},     {dbtSybaseMsSQL, "SELECT * FROM [Tree_Typ]"},
        {8, "SELECT * FROM \"Tree_Typ\""},           {dbtUnknown, "SELECT * FROM \"Tree_Typ\""},
    };
    for (const auto& c : cases) EXPECT_EQ(SourceSelectStatement("Tree_Typ", c.type), c.statement) << c.type;
}

TEST(SourceSnapshot, ServerDialectsOpenAReadOnlySnapshot) {
    using Statements = std::vector<std::string>;
    // The default version is a MariaDB 10 text, which takes READ ONLY, so only the MySQL case that
    // passes an older version loses that clause.
    auto statements = [](TDbType type, std::string_view version = "10.11.6-MariaDB-0+deb12u1") {
        Statements result;
        for (const char* s : SnapshotBeginStatements(type, version)) result.emplace_back(s);
        return result;
    };
    EXPECT_EQ(statements(dbtPostgreSQL), Statements{"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"});
    // SET TRANSACTION without a scope applies only to the next transaction, so it has to come
    // before START TRANSACTION.
    EXPECT_EQ(statements(dbtMySQL), (Statements{"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                                "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"}));
    // Servers older than READ ONLY in START TRANSACTION still get the snapshot.
    EXPECT_EQ(statements(dbtMySQL, "5.5.62-log"), (Statements{"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                                              "START TRANSACTION WITH CONSISTENT SNAPSHOT"}));
    // SQLite, Firebird and the MS and Sybase codes get no statements at all, so nothing is sent
    // before reading.
    for (TDbType type : {dbtSQLite, dbtFirebird, dbtMsSQL, dbtFreeTDSMsSQL, dbtSybase, dbtSybaseMsSQL})
        EXPECT_TRUE(statements(type).empty()) << type;
}

TEST(SourceSnapshot, ReadOnlyOnlyWhereTheServerVersionTakesIt) {
    const struct {
        const char* version;
        bool readOnly;
    } cases[] = {
        {"5.6.5", true},  // MySQL: from 5.6.5
        {"5.6.4-m7-log", false},
        {"5.5.62", false},
        {"5.1.73-community", false},
        {"8.0.36-0ubuntu0.22.04.1", true},
        {"5.5.68-MariaDB", false},  // MariaDB: from 10.0
        {"10.0.0-MariaDB", true},
        {"10.11.6-MariaDB-0+deb12u1", true},
        {"5.5.5-10.4.32-MariaDB", true},  // MariaDB 10 as old clients see it
        {"5.5.5-10.11.6-MariaDB-log", true},
        {"11.4.2-MariaDB", true},
        {"", false},  // a server that told nothing: the form every server takes
        {"unknown", false},
        {"5.6", false},
    };
    // The cases fix the reading of the version. A 5.5.5- prefix is passed over to reach the real
    // MariaDB version, so 5.5.5-10.4.32-MariaDB counts as 10.4.32. 5.6.4-m7-log stays below 5.6.5,
    // and a version without its third part, such as 5.6, is refused.
    for (const auto& c : cases) EXPECT_EQ(MysqlTakesReadOnlyTransactions(c.version), c.readOnly) << c.version;
}

TEST(RedactSecret, ReplacesEveryOccurrence) {
    EXPECT_EQ(RedactSecret("password=s3cr3t; again s3cr3t", "s3cr3t"), "password=***; again ***");
    EXPECT_EQ(RedactSecret("nothing here", "s3cr3t"), "nothing here");
    EXPECT_EQ(RedactSecret("empty secret", ""), "empty secret");
}

TEST(RedactSecret, HidesThePasswordOnlyWhereItStandsAsAWord) {
    const struct {
        const char* text;
        const char* secret;
        const char* expected;
    } cases[] = {
        // Short passwords inside ordinary words: the message stays as it was.
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for user "
         "\"tunox\"",
         "er", nullptr},
        {"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused", "on", nullptr},
        {"Access denied for user 'tunox'@'localhost' (using password: YES)", "s", nullptr},
        {"Übersicht der Datenbank", "ber", nullptr},
        // As a word of its own, bounded by other characters or the ends.
        {"password=er user=tunox", "er", "password=*** user=tunox"},
        {"er", "er", "***"},
        {"(on) on; on", "on", "(***) ***; ***"},
        {"Kennwort „pw1“ falsch", "pw1", "Kennwort „***“ falsch"},
        {"«pw1» ou –pw1–", "pw1", "«***» ou –***–"},
        {"Größe pw1", "ße", nullptr},  // letters of other scripts are letters
        {"éte", "te", nullptr},
        {"a 'p4ss!' b", "p4ss!", "a '***' b"},
        {"aaa aa", "aa", "aaa ***"},
    };
    // A null expected value means the text must come back unchanged. A match counts only where no
    // letter stands next to it: in aaa aa only the separate aa is hidden, and ß and é count as
    // letters, so Größe and éte keep their text.
    for (const auto& c : cases)
        EXPECT_EQ(RedactSecret(c.text, c.secret), c.expected != nullptr ? c.expected : c.text) << c.text;
}

// Each run of blanks, tabs and line breaks becomes one space and those at the ends are dropped, so
// a text of only a newline becomes empty.
TEST(SingleLine, FoldsAMessageOfSeveralLines) {
    EXPECT_EQ(SingleLine("connection to server failed: Connection refused\n\tIs the server running?\n"),
              "connection to server failed: Connection refused Is the server running?");
    EXPECT_EQ(SingleLine("a  \r\n\r\n  b"), "a b");
    EXPECT_EQ(SingleLine("one line"), "one line");
    EXPECT_EQ(SingleLine("\n"), "");
}

}  // namespace
}  // namespace tunox
