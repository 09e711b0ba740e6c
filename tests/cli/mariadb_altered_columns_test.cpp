// A MariaDB source whose columns were altered to types outside the
// application's schema: each value reaches the backup as the backup column
// can hold it exactly, or the run fails naming table, column and value.
// A backup that exits 0 never holds a changed value.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

// One column of historie, altered to `type` and holding `literal`.
struct AlteredColumn {
    const char* column;
    const char* type;
    const char* literal;
};

class MariaDbAlteredColumns : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = dir_.File("Tunox.ini");
        backup_ = dir_.File("Backups/backup.sq3");
        std::filesystem::create_directory(dir_.File("Backups"));
    }

    // A source whose historie has one row with the altered columns' values.
    std::unique_ptr<ScratchDatabase> Source(const std::vector<AlteredColumn>& altered) {
        auto database = std::make_unique<ScratchDatabase>(ServerFromEnvironment(Server::MariaDB), "altered");
        auto connection = database->Connect();
        BuildSourceSchema(*connection, Server::MariaDB, false);
        std::string alter = "ALTER TABLE historie", columns = "ID, Bezeichnung", values = "1, 'x'";
        for (const AlteredColumn& a : altered) {
            alter += std::string(a.column == altered.front().column ? " " : ", ") + "MODIFY " + a.column + " " + a.type;
            columns += std::string(", ") + a.column;
            values += std::string(", ") + a.literal;
        }
        TZQuery query(connection.get());
        Exec(query, alter);
        Exec(query, "INSERT INTO historie (" + columns + ") VALUES (" + values + ")");
        database->WriteIniFile(ini_);
        return database;
    }

    TempDirectory dir_;
    std::string ini_, backup_;
};

TEST_F(MariaDbAlteredColumns, ValuesTheBackupColumnHoldsAreStoredExactly) {
    const struct {
        AlteredColumn altered;
        StoredValue expected;
    } cases[] = {
        // The largest unsigned that a 64-bit integer holds.
        {{"Status", "BIGINT UNSIGNED", "9223372036854775807"}, {SQLITE_INTEGER, 9223372036854775807, 0, ""}},
        // BIT as the number its bits make, its first byte the high one.
        {{"FStatus", "BIT(1)", "b'1'"}, {SQLITE_INTEGER, 1, 0, ""}},
        {{"Kennz", "BIT(16)", "b'0000000100000010'"}, {SQLITE_INTEGER, 258, 0, ""}},
        // A decimal in a text column keeps every digit the server wrote.
        {{"Beschreibung", "DECIMAL(65,30)", "12345678901234567890.123456789012345678901234567890"},
         {SQLITE_TEXT, 0, 0, "12345678901234567890.123456789012345678901234567890"}},
        {{"Info", "DECIMAL(5,2)", "-0.50"}, {SQLITE_TEXT, 0, 0, "-0.50"}},
        // In a DOUBLE column the nearest double, in an INTEGER column the
        // integer that a whole decimal is.
        {{"Aufwand", "DECIMAL(20,10)", "0.1"}, {SQLITE_FLOAT, 0, 0.1, ""}},
        {{"Abrechnung", "DECIMAL(12,2)", "42.00"}, {SQLITE_INTEGER, 42, 0, ""}},
    };
    std::vector<AlteredColumn> altered;
    for (const auto& c : cases) altered.push_back(c.altered);
    const auto source = Source(altered);

    const RunResult result = RunBackup(ini_, backup_, {}, source->Access().password);
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    RawSqlite backup(backup_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.altered.column) + " " + c.altered.type);
        const auto rows = backup.Rows(std::string("SELECT ") + c.altered.column + " FROM historie WHERE ID = 1");
        ASSERT_EQ(rows.size(), 1u);
        const StoredValue& stored = rows[0][0];
        EXPECT_EQ(stored.type, c.expected.type);
        EXPECT_EQ(stored.integer, c.expected.integer);
        EXPECT_EQ(Bits(stored.real), Bits(c.expected.real));
        EXPECT_EQ(stored.bytes, c.expected.bytes);
    }
}

TEST_F(MariaDbAlteredColumns, UnsignedBeyondTheSignedRangeFailsTheRunNamingIt) {
    const struct {
        AlteredColumn altered;
        const char* shown;
    } cases[] = {
        {{"Status", "BIGINT UNSIGNED", "9223372036854775808"}, "9223372036854775808"},
        {{"Status", "BIGINT UNSIGNED", "18446744073709551615"}, "18446744073709551615"},
        {{"FStatus", "BIT(64)", "0xFFFFFFFFFFFFFFFF"}, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.altered.column) + " " + c.altered.type + " " + c.altered.literal);
        const auto source = Source({c.altered});
        const RunResult result = RunBackup(ini_, backup_, {}, source->Access().password);
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find(std::string("EDatabaseError:\nValue ") + c.shown + " of field \"" + c.altered.column +
                                  "\" of table \"historie\" is out of the 64-bit range"),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(BackupLeftBehind(backup_));
    }
}

}  // namespace
}  // namespace tunox::test
