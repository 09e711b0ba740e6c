#include "dbaccess/connection.h"

#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"

namespace tunox {

TZConnection::TZConnection() = default;
TZConnection::~TZConnection() { Disconnect(); }

void TZConnection::Connect() {
    if (driver_) return;
    driver_ = OpenDriverConnection(*this);
}

void TZConnection::Disconnect() { driver_.reset(); }

DriverConnection& TZConnection::Driver() {
    if (!driver_) throw EDatabaseError("Database connection is not connected");
    return *driver_;
}

}  // namespace tunox
