#pragma once
// How many rows each table gets at a given scale. The shares follow the way
// an inventory grows: stock movements, history, box contents, project
// positions and orders hold most rows; master data such as boxes, packages
// and users stays small. Photos are counted by size, not by share.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "generator/schema_model.h"

namespace tunox::bench {

struct RowPlan {
    std::map<std::string, std::int64_t> rows;  // per table, foto excluded
    std::vector<std::int64_t> photoSizes;      // bytes of each foto.Bild, in ID order
};

RowPlan PlanRows(const std::vector<TableModel>& tables, std::int64_t totalRows, std::int64_t photoMegabytes,
                 std::uint64_t seed);

}  // namespace tunox::bench
