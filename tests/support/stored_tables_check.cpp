/*
 * Compares a backup, table by table, with the rows that a test wrote under IDs from 101 up,
 * judging each value by the caller's check, and gathers the stored IDGUIDs of all tables into one
 * set to show that none repeats.
 */
#include "support/stored_tables_check.h"

#include <gtest/gtest.h>

#include <set>

#include "util/text.h"

namespace tunox::test {

void ExpectStoredTables(RawSqlite& stored, const std::vector<TableRows>& tables, const StoredValueCheck& check) {
    std::set<std::string> guids;
    std::size_t rowCount = 0;
    for (const TableRows& table : tables) {
        SCOPED_TRACE(table.table);
        std::vector<std::string> names;
        // The written rows are expected under IDs 101 to 100 plus their count; three rows give
        // BETWEEN 101 AND 103.
        const auto rows = stored.Rows("SELECT * FROM `" + table.table + "` WHERE ID BETWEEN 101 AND " +
                                          std::to_string(100 + table.rows.size()) + " ORDER BY ID",
                                      &names);
        ASSERT_EQ(rows.size(), table.rows.size());
        // Nothing else: param holds the version and status rows besides.
        EXPECT_EQ(stored.Rows("SELECT ID FROM `" + table.table + "`").size(),
                  table.rows.size() + (table.table == "param" ? 2 : 0));
        ASSERT_EQ(names.size(), table.columns.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                // A column name that differs, case ignored, stops the test, since the values after
                // it would be judged against the wrong column.
                ASSERT_TRUE(SameText(names[c], table.columns[c].name));
                EXPECT_EQ(check(table.columns[c], table.rows[r][c], rows[r][c]), "") << "row " << r;
                if (SameText(names[c], "IDGUID")) guids.insert(rows[r][c].bytes);
            }
        }
        // rowCount sums the rows of all tables, so the set of GUIDs equals it only when no GUID
        // repeats, within a table or across tables.
        rowCount += table.rows.size();
    }
    // Every NULL IDGUID got a GUID of its own, and none repeats a source GUID.
    EXPECT_EQ(guids.size(), rowCount);
}

}  // namespace tunox::test
