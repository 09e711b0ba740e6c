#pragma once
// A Microsoft SQL Server source as the program meets it in these tests: the
// application's schema in an SQLite file, seeded with rows of every column
// kind, then served by the TDS test server and reached through FreeTDS.
//
// The seed's values exercise what SQL Server's types do to them: NULLs,
// empty texts and blobs, German, CJK and 4-byte characters, texts of
// 100,000 characters and photos of several hundred KB (both span many TDS
// packets), doubles that must survive bit for bit, and date-times that
// datetime keeps only to 1/300 second.

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/connection.h"
#include "support/raw_sqlite.h"
#include "support/source_filler.h"
#include "support/tds_test_server.h"

namespace tunox::test::mssql {

// The login that the test server accepts. The password holds a quote and a
// semicolon: it must reach the server unchanged.
inline const std::string kUser = "tunox_backup";
inline const std::string kPassword = "Pa55'w0rd;x";
inline const std::string kDatabase = "TunoxDB";

// Builds the application's schema (mp3 only when `withMp3`) and its version
// row in a new SQLite file, the form in which the test server serves it.
void CreateSeedSchema(const std::string& file, bool withMp3);

// Writes the fixture's rows into every table of the seed and returns them
// as written, in the order the backup copies the tables.
std::vector<TableRows> FillSeed(const std::string& file, bool withMp3);

// Runs statements on the seed before the server serves it.
void ExecOnSeed(const std::string& file, const std::vector<std::string>& statements);

// The text "YYYY-MM-DD HH:NN:SS.ZZZ" that a datetime column keeps of the
// date-time `written`: its time rounded to 1/300 second, then read back to
// the nearest millisecond.
std::string DateTimeKept(const std::string& written);

// What the backup must store for a value the fixture wrote; empty when the
// stored value matches, else a description of the difference.
std::string CompareWithSeed(const TableColumn& column, const CellValue& written, const StoredValue& stored);

// An INI file through which the program reaches `server` (protocol "mssql").
// `properties` are written as the [DB_Properties] section.
void WriteIniFile(const std::string& path, const TdsTestServer& server, const std::string& password = kPassword,
                  const std::string& properties = "", const std::string& database = kDatabase);

// A connection to `server` through the access layer's FreeTDS driver (connected).
std::unique_ptr<TZConnection> ConnectThroughTds(const TdsTestServer& server);

}  // namespace tunox::test::mssql
