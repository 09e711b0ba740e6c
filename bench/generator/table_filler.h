#pragma once
// Fills one table of a source database with generated rows through
// multi-row INSERT statements. Every value follows from the seed, the table
// name and the row number alone, so the same scale and seed give the same
// database whatever order or batch size is used.

#include <cstdint>
#include <map>
#include <string>

#include "dbaccess/query.h"
#include "generator/row_plan.h"
#include "generator/schema_model.h"

namespace tunox::bench {

enum class Dialect { PostgreSQL, MySQL };

struct FillResult {
    std::int64_t rows = 0;
    std::int64_t statementBytes = 0;
};

// The number of rows `table` gets under `plan`.
std::int64_t PlannedRows(const RowPlan& plan, const std::string& table);

// Inserts the planned rows of `table` with IDs from `firstId` on. Rows that
// refer to another table draw an ID of that table's planned rows (which
// start at 1), so the tables referred to must be filled first.
FillResult FillTable(TZQuery& query, Dialect dialect, const TableModel& table, const RowPlan& plan, std::uint64_t seed,
                     std::int64_t firstId);

}  // namespace tunox::bench
