#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"

namespace tunox {

std::unique_ptr<DriverConnection> OpenDriverConnection(const TZConnection& connection) {
    throw EDatabaseError("No database driver for protocol \"" + connection.Protocol + "\"");
}

}  // namespace tunox
