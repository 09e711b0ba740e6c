#pragma once
// Catalogue questions asked on a temporary query of their own over the
// connection of the caller's query (placeholder declaration).

#include <string>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

bool TableExists(TZQuery& query, const std::string& name, TDbType dbType);
bool FieldExists(TZQuery& query, const std::string& table, const std::string& field, TDbType dbType);

}  // namespace tunox
