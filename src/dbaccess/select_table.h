#pragma once
// The table of a single-table "SELECT ... FROM <name> ..." statement, which
// Append/Edit + Post write to.

#include <optional>
#include <string>
#include <string_view>

namespace tunox {

struct SelectTable {
    std::string asWritten;  // as the statement spells it, quotes included
    std::string name;       // without quotes (the last part of a dotted name)
    bool quoted = false;
};

// The table after the first top-level FROM of a SELECT; nothing when the
// statement is no SELECT or reads from more than a single name.
std::optional<SelectTable> TableOfSelect(std::string_view sql);

}  // namespace tunox
