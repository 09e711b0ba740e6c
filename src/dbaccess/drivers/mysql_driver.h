#pragma once
#include <memory>

#include "dbaccess/driver.h"

namespace tunox {

// Connects to a MySQL or MariaDB server through MariaDB Connector/C (or
// libmysqlclient).
std::unique_ptr<DriverConnection> OpenMysqlConnection(const TZConnection& settings);

}  // namespace tunox
