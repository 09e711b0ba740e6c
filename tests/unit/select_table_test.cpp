/*
 * Checks TableOfSelect, which takes the one table out of a single-table SELECT and reports it
 * three ways: the text as written, the bare name and whether it was quoted; any other statement
 * gives an empty optional.
 */
#include "dbaccess/select_table.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

TEST(SelectTable, ReadsTheTableOfASingleTableSelect) {
    struct Case {
        const char* sql;
        const char* asWritten;
        const char* name;
        bool quoted;
    };
    // Backticks, double quotes and brackets are stripped from name but kept in asWritten; a prefix
    // such as dbo. stays only in asWritten, the alias p is in neither, and a FROM inside a
    // subquery or a string literal is skipped.
    const Case cases[] = {
        {"SELECT * FROM `param`", "`param`", "param", true},
        {"SELECT * FROM param WHERE ParNr=8", "param", "param", false},
        {"select * from \"Param\"", "\"Param\"", "Param", true},
        {"SELECT * FROM [my table]", "[my table]", "my table", true},
        {"SELECT *\nFROM dbo.[param] p", "dbo.[param]", "param", true},
        {"  SELECT a, (select 1 from x) AS b FROM t", "t", "t", false},
        {"SELECT 'from x' FROM t", "t", "t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto table = TableOfSelect(c.sql);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->asWritten, c.asWritten);
        EXPECT_EQ(table->name, c.name);
        EXPECT_EQ(table->quoted, c.quoted);
    }
}

TEST(SelectTable, RefusesWhatIsNoSingleTableSelect) {
    for (const char* sql : {"DELETE FROM t", "SELECT 1", "SELECT * FROM a, b", "SELECT * FROM a JOIN b ON 1=1",
                            "SELECT * FROM `unterminated"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(TableOfSelect(sql).has_value());
    }
}

}  // namespace
}  // namespace tunox
