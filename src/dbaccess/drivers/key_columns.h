#pragma once
// The one loop that reads a primary key from a driver's catalogue.

#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/driver.h"

namespace tunox {

// Runs the catalogue `statement`, whose one parameter is `table`, and
// returns the text of the first column of every row, in order.
std::vector<std::string> ReadKeyColumns(DriverStatement& statement, std::string_view table);

}  // namespace tunox
