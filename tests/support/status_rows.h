#pragma once
// The status record of a source as the tests read it back: the rows of
// param whose ParNr is 8, through any connection of the access layer.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/connection.h"

namespace tunox::test {

struct StatusRow {
    std::int64_t id = 0;
    std::int64_t valInt = 0;
    bool memoNull = true;
    std::string memo;
    double valFloat = 0;
    std::string parName;
};

// Every status row, in the order of their ID.
std::vector<StatusRow> ReadStatusRows(TZConnection& connection);

// The first status row, or a row of no values (ValInt 0, ValMemo NULL) when
// the source has none.
StatusRow FirstStatusRow(TZConnection& connection);

// The ValMemo that a run records for the lines it printed: each line
// followed by a line break.
std::string MemoOfLines(const std::vector<std::string>& lines);

}  // namespace tunox::test
