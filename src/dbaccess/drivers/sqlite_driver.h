#pragma once
#include <memory>

#include "dbaccess/driver.h"

namespace tunox {

// Opens (or creates) the SQLite database file named by the connection's
// Database through libsqlite3.
std::unique_ptr<DriverConnection> OpenSqliteConnection(const TZConnection& settings);

}  // namespace tunox
