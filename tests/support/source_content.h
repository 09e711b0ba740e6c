#pragma once
// A source database on a test server with the application's full schema,
// built in the server's own dialect, and rows that exercise every column
// kind of it: NULLs wherever a column allows them (NULL IDGUIDs too), empty
// texts and blobs, German umlauts and CJK text (4-byte characters only where
// the server's columns hold them), doubles that must survive bit for bit,
// dates, date-times and photos of several MB. The generated values are kept,
// so that a backup can be checked against them.

#include <string>
#include <vector>

#include "dbaccess/connection.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_filler.h"

namespace tunox::test {

// Builds the whole schema (mp3 only when `withMp3`) in the source's dialect,
// with its version row, through a query on `connection`.
void BuildSourceSchema(TZConnection& connection, Server server, bool withMp3);
// Builds only the param table, with the version row.
void BuildParamOnly(TZConnection& connection, Server server);

// Builds the whole schema with 5,000 historie rows of about 100 bytes: more
// than a stalling proxy lets through before it holds the rest of the copy's
// answer back.
void BuildSourceWithLongHistory(TZConnection& connection, Server server);
// Builds the whole schema with `rows` rows in mp3, the table that a backup
// copies last, each with six different texts in its indexed columns: the
// backup file needs a while for mp3's indexes (about a second for 100,000
// rows) after the source's last row has been read.
void BuildSourceWithLargeMp3(TZConnection& connection, Server server, int rows);
// The beginning of the statement with which a backup reads historie.
std::string HistorySelect(Server server);

// Fills every table of the schema with the generated rows and returns them.
std::vector<TableRows> FillSource(TZConnection& connection, Server server, bool withMp3);

// What the backup must store for a generated value; empty when the value
// matches, else a description of the difference.
std::string CompareStored(const TableColumn& column, const CellValue& generated, const StoredValue& stored,
                          Server server);

// The first difference between the generated rows of `table` and those that
// the backup `stored` holds under the same IDs (a missing row, a value);
// empty when they match.
std::string FirstStoredDifference(RawSqlite& stored, const TableRows& table, Server server);

}  // namespace tunox::test
