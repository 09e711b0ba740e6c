#pragma once
// Checks a backup file against the rows that a test wrote into its source,
// table by table and value by value.

#include <functional>
#include <string>
#include <vector>

#include "support/raw_sqlite.h"
#include "support/source_filler.h"

namespace tunox::test {

// Judges a value that the backup stores against the value written: empty
// when it matches, else a description of the difference.
using StoredValueCheck =
    std::function<std::string(const TableColumn& column, const CellValue& written, const StoredValue& stored)>;

// Expects `stored` to hold the written rows of every table of `tables`
// under their IDs, each value as `check` judges it, and no other row but
// param's version and status rows; and every IDGUID stored to be its own.
// Rows or columns missing end the check with a fatal failure: call it
// inside ASSERT_NO_FATAL_FAILURE.
void ExpectStoredTables(RawSqlite& stored, const std::vector<TableRows>& tables, const StoredValueCheck& check);

}  // namespace tunox::test
