#pragma once
// Short ways to run a statement on a query in tests.

#include <cstring>
#include <string>

#include "dbaccess/query.h"

namespace tunox::test {

inline void SetSql(TZQuery& query, const std::string& sql) {
    query.SQL.Clear();
    query.SQL.Add(sql);
}

// The access layer's own: the statement replaced by `sql`, then run.
using tunox::Exec;

inline void OpenSql(TZQuery& query, const std::string& sql) {
    SetSql(query, sql);
    query.Open();
}

inline std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace tunox::test
