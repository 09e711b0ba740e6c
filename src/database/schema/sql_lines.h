#pragma once
// Helpers for the routines that build statements as lines of a query's SQL
// and rewrite those lines in place.

#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/query.h"

namespace tunox {

// A name between back-quotes, the way SQLite and MySQL quote identifiers.
inline std::string BackQuoted(std::string_view name) { return "`" + std::string(name) + "`"; }

inline std::vector<std::string> LinesOf(const TStringList& sql) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(sql.Count()));
    for (const auto& entry : sql) lines.push_back(entry.text);
    return lines;
}

inline void SetLines(TStringList& sql, std::vector<std::string> lines) {
    sql.Clear();
    for (auto& line : lines) sql.Add(std::move(line));
}

}  // namespace tunox
