// The statements and names that the backup derives from the source's kind.
#include <gtest/gtest.h>

#include "database/access_protocol.h"
#include "database/source_snapshot.h"
#include "database/table_copy.h"
#include "util/secret_redaction.h"

namespace tunox {
namespace {

TEST(AccessProtocol, SourceKindsGetTheirVersionedNames) {
    const struct {
        const char* kind;
        const char* name;
    } cases[] = {
        {"sqlite", "sqlite-3"},       {"SQLite", "sqlite-3"},
        {"mariadb", "MariaDB-10"},    {"mysql", "mysql-5"},
        {"postgresql", "postgresql-9"}, {"OleDB", "FreeTDS_MsSQL>=2005"},
        {"oledb", "FreeTDS_MsSQL>=2005"}, {"firebird", "firebird"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Version7ProtocolName(c.kind), c.name) << c.kind;
}

TEST(AccessProtocol, BackupIsSqlite3AndOtherNamingsLeaveTheSource) {
    TZConnection source, backup;
    source.Protocol = "postgresql";
    SetAccessProtocols(source, backup);
    EXPECT_EQ(source.Protocol, "postgresql-9");
    EXPECT_EQ(backup.Protocol, "sqlite-3");

    source.Protocol = "mariadb";
    SetAccessProtocols(source, backup, 6);
    EXPECT_EQ(source.Protocol, "mariadb");
    EXPECT_EQ(backup.Protocol, "sqlite");
}

TEST(TableCopy, SelectStatementFollowsTheSourceDialect) {
    const struct {
        TDbType type;
        const char* statement;
    } cases[] = {
        {dbtSQLite, "SELECT * FROM `Tree_Typ`"},
        {dbtMySQL, "SELECT * FROM Tree_Typ"},
        {dbtFirebird, "SELECT * FROM \"TREE_TYP\""},
        {dbtPostgreSQL, "SELECT * FROM \"tree_typ\""},
        {dbtMsSQL, "SELECT * FROM [Tree_Typ]"},
        {dbtFreeTDSMsSQL, "SELECT * FROM [Tree_Typ]"},
        {dbtSybase, "SELECT * FROM [Tree_Typ]"},
        {dbtSybaseMsSQL, "SELECT * FROM [Tree_Typ]"},
        {8, "SELECT * FROM \"Tree_Typ\""},
        {dbtUnknown, "SELECT * FROM \"Tree_Typ\""},
    };
    for (const auto& c : cases) EXPECT_EQ(SourceSelectStatement("Tree_Typ", c.type), c.statement) << c.type;
}

TEST(SourceSnapshot, ServerDialectsOpenAReadOnlySnapshot) {
    using Statements = std::vector<std::string>;
    auto statements = [](TDbType type) {
        Statements result;
        for (const char* s : SnapshotBeginStatements(type)) result.emplace_back(s);
        return result;
    };
    EXPECT_EQ(statements(dbtPostgreSQL), Statements{"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"});
    EXPECT_EQ(statements(dbtMySQL), (Statements{"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                                "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"}));
    for (TDbType type : {dbtSQLite, dbtFirebird, dbtMsSQL, dbtFreeTDSMsSQL, dbtSybase, dbtSybaseMsSQL})
        EXPECT_TRUE(statements(type).empty()) << type;
}

TEST(RedactSecret, ReplacesEveryOccurrence) {
    EXPECT_EQ(RedactSecret("password=s3cr3t; again s3cr3t", "s3cr3t"), "password=***; again ***");
    EXPECT_EQ(RedactSecret("nothing here", "s3cr3t"), "nothing here");
    EXPECT_EQ(RedactSecret("empty secret", ""), "empty secret");
}

TEST(SingleLine, FoldsAMessageOfSeveralLines) {
    EXPECT_EQ(SingleLine("connection to server failed: Connection refused\n\tIs the server running?\n"),
              "connection to server failed: Connection refused Is the server running?");
    EXPECT_EQ(SingleLine("a  \r\n\r\n  b"), "a b");
    EXPECT_EQ(SingleLine("one line"), "one line");
    EXPECT_EQ(SingleLine("\n"), "");
}

}  // namespace
}  // namespace tunox
