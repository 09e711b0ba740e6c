#pragma once
#include <cstdint>

namespace tunox {

// The database type code: selects the SQL dialect and how a source is backed up.
using TDbType = std::int32_t;
inline constexpr TDbType dbtSQLite = 0;
inline constexpr TDbType dbtMySQL = 1;  // also MariaDB
inline constexpr TDbType dbtFirebird = 2;
inline constexpr TDbType dbtPostgreSQL = 3;
inline constexpr TDbType dbtMsSQL = 4;  // first of the MS family, 4 to 7
inline constexpr TDbType dbtFreeTDSMsSQL = 5;
inline constexpr TDbType dbtSybase = 6;
inline constexpr TDbType dbtSybaseMsSQL = 7;
// What SetupProtocol answers for a protocol text that names no known kind.
inline constexpr TDbType dbtUnknown = -1;

// The display name of each type code, by code.
inline constexpr const char* kDbTypeNames[] = {"SQLite", "MySQL",         "Firebird", "PostgreSQL",
                                               "MsSQL",  "FreeTDS MsSQL", "Sybase",   "Sybase MsSQL"};

inline bool IsMsFamily(TDbType type) { return type >= dbtMsSQL && type <= dbtSybaseMsSQL; }

}  // namespace tunox
