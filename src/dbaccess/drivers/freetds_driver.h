#pragma once
#include <memory>

#include "dbaccess/driver.h"

namespace tunox {

// Connects to Microsoft SQL Server through FreeTDS's DB-Library.
std::unique_ptr<DriverConnection> OpenFreeTdsConnection(const TZConnection& settings);

}  // namespace tunox
