#pragma once
// Copying one table of the catalogue from the source into the backup file.

#include <string>
#include <string_view>

#include "database/db_types.h"
#include "dbaccess/query.h"

namespace tunox {

// The identifier quotes of a source dialect: opening and closing text.
struct IdentifierQuotes {
    const char* open;
    const char* close;
};
IdentifierQuotes IdentifierQuotesFor(TDbType dbType);

// "SELECT * FROM " and the table name as the source dialect writes it.
std::string SourceSelectStatement(std::string_view table, TDbType dbType);

// Copies every row of `table` from `source` (a query on the source
// connection, in the dialect `sourceType`) into the table of the same name
// through `backup` (a query on the backup file), one row at a time. The
// backup's param table is emptied first, so that it ends up holding exactly
// the source's rows. Leaves both queries open on the table.
void CopyTable(std::string_view table, TZQuery& source, TDbType sourceType, TZQuery& backup);

}  // namespace tunox
