// The snapshot of a MySQL or MariaDB source on the real server: the
// statements chosen from the server's own version text, and the form for
// servers older than READ ONLY in START TRANSACTION, which every server takes.

#include <gtest/gtest.h>

#include "database/backup/source_snapshot.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

class MariaDBSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        test::ConnectTo(connection_, test::ServerEngines()[1]);
        test::Exec(query_, "CREATE TABLE " + table_ + " (id INTEGER)");
    }
    void TearDown() override {
        query_.Close();
        test::Exec(query_, "DROP TABLE IF EXISTS " + table_);
    }
    void Insert() { test::Exec(query_, "INSERT INTO " + table_ + " VALUES (1)"); }

    TZConnection connection_;
    TZQuery query_{&connection_};
    std::string table_ = test::TestTablePrefix() + "snapshot";
};

TEST_F(MariaDBSnapshot, ThisServerGetsAReadOnlySnapshot) {
    const std::string version = connection_.ServerVersion();
    EXPECT_TRUE(MysqlTakesReadOnlyTransactions(version)) << version;
    BeginSourceSnapshot(query_, dbtMySQL, TStringList());
    EXPECT_THROW(Insert(), EDatabaseError) << "the snapshot is read-only";
    EndSourceSnapshot(query_, dbtMySQL);
}

TEST_F(MariaDBSnapshot, TheFormForOlderServersRunsToo) {
    for (const char* statement : SnapshotBeginStatements(dbtMySQL, "5.5.62")) test::Exec(query_, statement);
    Insert();  // not marked read-only
    EndSourceSnapshot(query_, dbtMySQL);
    test::OpenSql(query_, "SELECT COUNT(*) AS n FROM " + table_);
    EXPECT_EQ(query_.Fields(0).AsInteger(), 1);
}

}  // namespace
}  // namespace tunox
