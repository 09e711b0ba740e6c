#pragma once
// The two ends of copying one table of the catalogue: the source select in
// the source's dialect and the backup table that receives the rows.

#include <string>
#include <string_view>
#include <vector>

#include "database/db_types.h"
#include "dbaccess/driver.h"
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

// Opens `source` on every row of `table`, in the source's dialect.
void OpenSourceTable(TZQuery& source, std::string_view table, TDbType sourceType);

// Opens `backup` on `table` of the backup file, ready for appending rows.
// The backup's param table is emptied first, so that it ends up holding
// exactly the source's rows.
void OpenBackupTable(TZQuery& backup, std::string_view table);

// The columns of `table` in the backup file (names and kinds), in order.
// Leaves `backup` closed.
std::vector<ColumnInfo> BackupColumns(TZQuery& backup, std::string_view table);

}  // namespace tunox
