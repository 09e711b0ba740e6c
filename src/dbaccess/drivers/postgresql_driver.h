#pragma once
#include <memory>

#include "dbaccess/driver.h"

namespace tunox {

// Connects to a PostgreSQL server through libpq.
std::unique_ptr<DriverConnection> OpenPostgresConnection(const TZConnection& settings);

}  // namespace tunox
