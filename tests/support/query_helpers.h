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

inline void Exec(TZQuery& query, const std::string& sql) {
    SetSql(query, sql);
    query.ExecSQL();
}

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
