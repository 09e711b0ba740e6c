#pragma once
#include <string_view>

namespace tunox {

enum class DriverKind { None, Sqlite, MySql, PostgreSql, DbLibrary };

// The driver a connection's Protocol selects, letter case ignored: that of
// the database kind it names (database_kinds.h), or that of a kind whose
// driver aliases it contains ("OleDB" and anything naming "freetds" or
// "sybase" reach DB-Library); None for anything else.
DriverKind DriverKindOfProtocol(std::string_view protocol);

}  // namespace tunox
