// Reading a large table keeps memory bounded by about one row, and copying
// one huge row into a backup file holds no copy of it beyond those that the
// client libraries and SQLite make.
//
// The work runs in a fresh child process (this test program started again
// with TUNOX_STREAMING_CHILD or TUNOX_HUGE_ROW_CHILD set), so that its peak
// resident memory says what the work needed and nothing else.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "database/backup/table_copy.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"
#include "support/table_copy_helpers.h"
#include "support/temp_directory.h"

namespace tunox {
namespace {

constexpr int kRows = 500'000;
constexpr int kPayload = 1000;
const char* const kChildVariable = "TUNOX_STREAMING_CHILD";

// One row of a 100 MB blob and a 50 MB text.
constexpr long long kHugeBlob = 100'000'000;
constexpr long long kHugeText = 50'000'000;
constexpr long long kHugeRow = kHugeBlob + kHugeText;

// The peak that copying the huge row may reach, in KB: 32 MB besides the
// copies of the row that must coexist. A server's client library keeps the
// row as it arrived until the next one (MariaDB's and libpq's receive
// buffers keep their size even longer), the source field holds it, and
// SQLite builds the record of the row being written: three copies. libpq
// receives a bytea in binary, as its bytes; its result, copied from the
// receive buffer, is freed once the field holds the value. An SQLite source
// gives its copy up when the row moves into the field: two copies.
long AllowedGrowthKb(const std::string& source) {
    long long copies = (source == "SQLite" ? 2 : 3) * kHugeRow;
#ifdef __SANITIZE_ADDRESS__
    copies += copies / 8;  // the sanitizer's shadow memory: a byte for every eight
#endif
    return static_cast<long>(32 * 1024 + copies / 1024);
}
const char* const kHugeRowChild = "TUNOX_HUGE_ROW_CHILD";    // the source: an engine name or "SQLite"
const char* const kHugeRowBackup = "TUNOX_HUGE_ROW_BACKUP";  // the backup file, its table made
const char* const kHugeRowSource = "TUNOX_HUGE_ROW_SOURCE";  // the source file of "SQLite"

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const test::ServerEngine& EngineNamed(const std::string& name) {
    static const auto engines = test::ServerEngines();
    for (const auto& engine : engines)
        if (engine.name == name) return engine;
    throw std::runtime_error("no engine " + name);
}

// The child's work: stream the table, then print rows, bytes and growth.
int ReadAsChild(const std::string& engineName) {
    const long before = ResidentKilobytes();
    TZConnection connection;
    test::ConnectTo(connection, EngineNamed(engineName));
    TZQuery query(&connection);
    test::OpenSql(query, "SELECT * FROM stream_big");
    long rows = 0;
    long long bytes = 0;
    for (; !query.Eof(); query.Next()) {
        ++rows;
        bytes += static_cast<long long>(query.FieldByName("payload").AsString().size());
    }
    query.Close();
    connection.Disconnect();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%ld bytes=%lld growth_kb=%ld\n", rows, bytes, usage.ru_maxrss - before);
    return 0;
}

void ConnectToSqlite(TZConnection& connection, const std::string& file) {
    connection.Protocol = "sqlite-3";
    connection.Database = file;
    connection.Connect();
}

// The child's work for the huge row: copy the table huge_row into the
// backup file as a backup does, inside one exclusive transaction, then
// print the growth of peak resident memory.
int CopyHugeRowAsChild(const std::string& source) {
    const long before = ResidentKilobytes();
    TZConnection sourceConnection, backupConnection;
    if (source == "SQLite")
        ConnectToSqlite(sourceConnection, std::getenv(kHugeRowSource));
    else
        test::ConnectTo(sourceConnection, EngineNamed(source));
    ConnectToSqlite(backupConnection, std::getenv(kHugeRowBackup));
    const TDbType sourceType = source == "SQLite" ? dbtSQLite : source == "MariaDB" ? dbtMySQL : dbtPostgreSQL;
    TZQuery sourceQuery(&sourceConnection), backup(&backupConnection);
    test::Exec(backup, "BEGIN EXCLUSIVE TRANSACTION");
    test::CopyTable("huge_row", sourceQuery, sourceType, backup);
    sourceQuery.Close();
    backup.Close();
    test::Exec(backup, "COMMIT TRANSACTION");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("growth_kb=%ld\n", usage.ru_maxrss - before);
    return 0;
}

// Runs before the test framework when this program is the child.
const int childResult = [] {
    const char* engine = std::getenv(kChildVariable);
    const char* hugeRow = std::getenv(kHugeRowChild);
    if (engine == nullptr && hugeRow == nullptr) return 0;
    try {
        std::fflush(stdout);
        std::exit(engine != nullptr ? ReadAsChild(engine) : CopyHugeRowAsChild(hugeRow));
    } catch (const std::exception& error) {
        std::printf("error=%s\n", error.what());
        std::exit(1);
    }
}();

std::string OwnProgram() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot find the test program");
    return std::string(self, static_cast<std::size_t>(length));
}

// Runs this program as a child with `variables` set ("NAME=value ...")
// and returns the first line it prints; fails the test when it fails.
std::string RunChild(const std::string& variables) {
    // The sanitizer's quarantine of freed memory would count as growth.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string command = variables + " ASAN_OPTIONS='" + asan + (asan.empty() ? "" : ":") +
                                "quarantine_size_mb=8' '" + OwnProgram() + "'";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) throw std::runtime_error("popen failed");
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    const int status = pclose(child);
    EXPECT_TRUE(read);
    EXPECT_EQ(status, 0) << line;
    return line;
}

class StreamingMemory : public ::testing::TestWithParam<test::ServerEngine> {
protected:
    // The table is made once per server and kept for later runs.
    void MakeTable() {
        TZConnection connection;
        test::ConnectTo(connection, GetParam());
        TZQuery query(&connection);
        const bool postgres = GetParam().envPrefix == "PG";
        try {
            test::OpenSql(query, "SELECT count(*) FROM stream_big");
            if (query.Fields(0).AsInteger() == kRows) return;
        } catch (const std::exception&) {
        }
        test::Exec(query, "DROP TABLE IF EXISTS stream_big");
        test::Exec(query, "CREATE TABLE stream_big (id INTEGER PRIMARY KEY, payload VARCHAR(1000))");
        const std::string rows = std::to_string(kRows), payload = std::to_string(kPayload);
        test::Exec(query, postgres ? "INSERT INTO stream_big SELECT g, repeat(md5(g::text), 32)::varchar(" + payload +
                                         ") FROM generate_series(1, " + rows + ") g"
                                   : "INSERT INTO stream_big SELECT seq, LEFT(REPEAT(MD5(seq), 32), " + payload +
                                         ") FROM seq_1_to_" + rows);
    }
};

TEST_P(StreamingMemory, HalfAMillionRowsOfOneKilobyteStayUnder64Megabytes) {
    MakeTable();
    const std::string line = RunChild(std::string(kChildVariable) + "=" + GetParam().name);
    long rows = 0, growth = 0;
    long long bytes = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "rows=%ld bytes=%lld growth_kb=%ld", &rows, &bytes, &growth), 3) << line;
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(bytes, static_cast<long long>(kRows) * kPayload);
    EXPECT_LT(growth, 64 * 1024) << "peak resident memory grew by " << growth << " KB";
    RecordProperty("growth_kb", std::to_string(growth));
    std::printf("peak resident growth while reading %d rows: %ld KB\n", kRows, growth);
}

INSTANTIATE_TEST_SUITE_P(Servers, StreamingMemory, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// One huge row through the table copy.

// A byte pattern that no compression or sharing of pages could shortcut
// and that a text form would double: every byte value in turn.
const char* const kHugeBlobHex = "000102030405060708090A0B0C0D0E0F10111213141516171819FF7F80";

// The blob's bytes: the pattern over and over.
std::string HugeBlob() {
    std::string pattern;
    for (std::size_t i = 0; i + 1 < std::strlen(kHugeBlobHex); i += 2)
        pattern += static_cast<char>(std::stoi(std::string(kHugeBlobHex + i, 2), nullptr, 16));
    std::string blob;
    blob.reserve(kHugeBlob);
    while (blob.size() < kHugeBlob)
        blob.append(pattern, 0, std::min<std::size_t>(pattern.size(), kHugeBlob - blob.size()));
    return blob;
}

// The backup file, with the table that the copy fills.
void MakeBackupFile(const std::string& file) {
    TZConnection connection;
    ConnectToSqlite(connection, file);
    TZQuery query(&connection);
    test::Exec(query, "CREATE TABLE huge_row (id INTEGER, b BLOB, t TEXT)");
}

// Copies huge_row in a child and checks the backup's row and the growth.
void CopyHugeRowAndCheck(const std::string& source, const std::string& sourceFile = {}) {
    test::TempDirectory dir;
    const std::string backupFile = dir.File("backup.sq3");
    MakeBackupFile(backupFile);
    const std::string line =
        RunChild(std::string(kHugeRowChild) + "=" + source + " " + kHugeRowBackup + "='" + backupFile + "'" +
                 (sourceFile.empty() ? "" : std::string(" ") + kHugeRowSource + "='" + sourceFile + "'"));
    long growth = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "growth_kb=%ld", &growth), 1) << line;

    TZConnection connection;
    ConnectToSqlite(connection, backupFile);
    TZQuery query(&connection);
    test::OpenSql(query,
                  "SELECT id, typeof(b), length(b), typeof(t), length(t), hex(substr(b, 1, 29)), "
                  "substr(t, 49999991) FROM huge_row");
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsInteger(), 1);
    EXPECT_EQ(query.Fields(1).AsString(), "blob");
    EXPECT_EQ(query.Fields(2).AsLargeInt(), kHugeBlob);
    EXPECT_EQ(query.Fields(3).AsString(), "text");
    EXPECT_EQ(query.Fields(4).AsLargeInt(), kHugeText);
    EXPECT_EQ(query.Fields(5).AsString(), kHugeBlobHex);
    EXPECT_EQ(query.Fields(6).AsString(), "tttttttttz");

    EXPECT_LE(growth, AllowedGrowthKb(source)) << "peak resident memory grew by " << growth << " KB";
    ::testing::Test::RecordProperty("growth_kb", std::to_string(growth));
    std::printf("peak resident growth while copying one row of %lld bytes: %ld KB\n", kHugeRow, growth);
}

class HugeRowMemory : public ::testing::TestWithParam<test::ServerEngine> {
protected:
    // The table is made once per server and kept for later runs.
    void MakeTable() {
        TZConnection connection;
        test::ConnectTo(connection, GetParam());
        TZQuery query(&connection);
        const bool postgres = GetParam().envPrefix == "PG";
        try {
            test::OpenSql(query, "SELECT count(*), sum(octet_length(b)), sum(octet_length(t)) FROM huge_row");
            if (query.Fields(0).AsInteger() == 1 && query.Fields(1).AsLargeInt() == kHugeBlob &&
                query.Fields(2).AsLargeInt() == kHugeText)
                return;
        } catch (const std::exception&) {
        }
        const std::string pattern = std::string(kHugeBlobHex), repeats = std::to_string(kHugeBlob / 29 + 1);
        const std::string texts = std::to_string(kHugeText - 1), blob = std::to_string(kHugeBlob);
        test::Exec(query, "DROP TABLE IF EXISTS huge_row");
        if (postgres) {
            test::Exec(query, "CREATE TABLE huge_row (id INTEGER PRIMARY KEY, b BYTEA, t TEXT)");
            test::Exec(query, "INSERT INTO huge_row SELECT 1, substr(decode(repeat('" + pattern + "', " + repeats +
                                  "), 'hex'), 1, " + blob + "), repeat('t', " + texts + ") || 'z'");
        } else {
            test::Exec(query, "CREATE TABLE huge_row (id INTEGER PRIMARY KEY, b LONGBLOB, t LONGTEXT)");
            test::Exec(query, "INSERT INTO huge_row SELECT 1, LEFT(REPEAT(UNHEX('" + pattern + "'), " + repeats +
                                  "), " + blob + "), CONCAT(REPEAT('t', " + texts + "), 'z')");
        }
    }
};

TEST_P(HugeRowMemory, CopyingOneHugeRowHoldsNoNeedlessCopy) {
    MakeTable();
    CopyHugeRowAndCheck(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Servers, HugeRowMemory, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

TEST(HugeRowMemory, CopyingOneHugeRowFromSqliteHoldsNoNeedlessCopy) {
    test::TempDirectory dir;
    const std::string sourceFile = dir.File("source.sq3");
    {
        TZConnection connection;
        ConnectToSqlite(connection, sourceFile);
        TZQuery query(&connection);
        test::Exec(query, "CREATE TABLE huge_row (id INTEGER PRIMARY KEY, b BLOB, t TEXT)");
        test::OpenSql(query, "SELECT * FROM huge_row");
        query.Append();
        query.FieldByName("id").SetAsInteger(1);
        query.FieldByName("b").LoadFromStream(HugeBlob());
        query.FieldByName("t").LoadFromStream(std::string(kHugeText - 1, 't') + "z");
        query.Post();
    }
    CopyHugeRowAndCheck("SQLite", sourceFile);
}

}  // namespace
}  // namespace tunox
