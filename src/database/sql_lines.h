#pragma once
// Helpers for the schema routines, which build every statement as lines of
// a query's SQL and rewrite those lines in place.

#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/query.h"

namespace tunox {

// Replaces the query's statement by one line.
inline void SetFirstLine(TZQuery& query, std::string line) {
    query.SQL.Clear();
    query.SQL.Add(std::move(line));
}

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
