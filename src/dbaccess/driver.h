#pragma once
// The seam between the access layer and the client-library drivers.

#include <memory>

namespace tunox {

class TZConnection;

class DriverConnection {
public:
    virtual ~DriverConnection() = default;
};

// Opens a driver connection for the settings of `connection`; throws
// EDatabaseError when the protocol names no driver, the client library
// cannot be loaded or the connection cannot be made.
std::unique_ptr<DriverConnection> OpenDriverConnection(const TZConnection& connection);

}  // namespace tunox
