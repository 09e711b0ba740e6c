// Throughput of the access layer, each figure the best of a few runs:
//  - reading a 500,000-row table of about 1 KB per row from PostgreSQL and
//    MariaDB through TZQuery, against the servers' own clients writing the
//    same table to /dev/null (psql with COPY, mariadb --quick);
//  - inserting 500,000 such rows into an SQLite file through Append/Post,
//    against a bare prepared INSERT on libsqlite3 with the same values.
// The servers are those of scripts/servers.sh (TUNOX_PG_*, TUNOX_MYSQL_*).

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "dbaccess/connection.h"
#include "dbaccess/field_value_access.h"
#include "dbaccess/query.h"
#include "util/date_time_number.h"

using namespace tunox;

namespace {

// ReadThroughLayer throws unless exactly kRows rows come back, and the fill statements in main
// generate 500,000 rows to match.
constexpr int kRows = 500'000;
constexpr int kRuns = 3;

// Throws for an unset or empty variable, so a missing server setting stops the run with its name
// in main's catch.
std::string Env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') throw std::runtime_error(name + " is not set (scripts/servers.sh env)");
    return value;
}

// Single-quoted for the shell.
std::string ShellQuoted(const std::string& text) {
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns the shortest of kRuns timed calls, not the mean; best starts at 1e300 so the first run
// always sets it. The work must leave state that lets it run again.
double Seconds(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

// prefix names the TUNOX_<prefix>_* variables; createTable and fill build bench_rows, and
// clientCommand reads the same table with the server's own client.
struct Server {
    std::string name, protocol, prefix, createTable, fill, clientCommand;
};

// A missing variable throws before Connect is reached, and a port that is not a number throws from
// std::stoi.
void Connect(TZConnection& connection, const Server& server) {
    connection.Protocol = server.protocol;
    connection.HostName = Env("TUNOX_" + server.prefix + "_HOST");
    connection.Port = std::stoi(Env("TUNOX_" + server.prefix + "_PORT"));
    connection.User = Env("TUNOX_" + server.prefix + "_USER");
    connection.Password = Env("TUNOX_" + server.prefix + "_PASSWORD");
    connection.Database = Env("TUNOX_" + server.prefix + "_DATABASE");
    connection.ClientCodepage = "UTF8";
    connection.Connect();
}

// Keeps bench_rows when it already holds kRows rows, which spares the fill; any exception from the
// count, such as one for a missing table, is swallowed and the table is dropped, created and
// filled anew.
void MakeTable(const Server& server) {
    TZConnection connection;
    Connect(connection, server);
    TZQuery query(&connection);
    try {
        query.SQL.Add("SELECT count(*) FROM bench_rows");
        query.Open();
        if (query.Fields(0).AsInteger() == kRows) return;
    } catch (const std::exception&) {
    }
    Exec(query, "DROP TABLE IF EXISTS bench_rows");
    Exec(query, server.createTable);
    Exec(query, server.fill);
}

// Sums the text length of every value that FieldValueAccess::Value gives for every field of every
// row; the sum is only reported, in MB.
long long ReadThroughLayer(const Server& server) {
    TZConnection connection;
    Connect(connection, server);
    TZQuery query(&connection);
    query.SQL.Add("SELECT * FROM bench_rows");
    query.Open();
    long long bytes = 0;
    int rows = 0;
    for (; !query.Eof(); query.Next(), ++rows)
        for (int i = 0; i < query.FieldCount(); ++i)
            bytes += static_cast<long long>(FieldValueAccess::Value(query.Fields(i)).text.size());
    if (rows != kRows) throw std::runtime_error("read " + std::to_string(rows) + " rows");
    return bytes;
}

// The command itself sends the output to /dev/null; a nonzero status from std::system throws.
void ReadThroughClient(const Server& server) {
    if (std::system(server.clientCommand.c_str()) != 0) throw std::runtime_error("failed: " + server.clientCommand);
}

// The values of row `id`, the same for both insert paths.
struct RowValues {
    std::string payload = std::string(1000, 'x');
    // Only the first 16 bytes change: byte i gets 'a' + (id >> i) % 26. For id 5 they are f, c, b
    // and thirteen a, then 984 x; both insert paths call Fill with the same id.
    void Fill(int id) {
        for (int i = 0; i < 16; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>('a' + (id >> i) % 26);
    }
};
const double kStampBase = EncodeDateTime({2024, 1, 1, 8, 0, 0, 0});
// Adds 997 ms per id, counted in days: id 86,400 gives 86,400 / 86,400,000 × 997 = 0.997 day, the
// same spacing as the server fills.
double Stamp(int id) { return kStampBase + id / 86'400'000.0 * 997; }

const char* const kBackupTable =
    "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, num DOUBLE, stamp DATETIME, payload VARCHAR(1000))";

void InsertThroughLayer(const std::string& file) {
    // Deleting the file lets each of the kRuns timed runs start from an empty database on the same
    // path.
    std::remove(file.c_str());
    TZConnection connection;
    connection.Protocol = "sqlite-3";
    connection.Database = file;
    connection.Connect();
    TZQuery query(&connection);
    Exec(query, kBackupTable);
    Exec(query, "BEGIN EXCLUSIVE TRANSACTION");
    query.SQL.Clear();
    // The query over the still empty table gives a dataset to append to; the four field references
    // are taken once and serve every row.
    query.SQL.Add("SELECT * FROM `bench_rows`");
    query.Open();
    TField& id = query.FieldByName("id");
    TField& num = query.FieldByName("num");
    TField& stamp = query.FieldByName("stamp");
    TField& payload = query.FieldByName("payload");
    RowValues row;
    for (int i = 1; i <= kRows; ++i) {
        row.Fill(i);
        query.Append();
        id.SetAsInteger(i);
        num.SetAsFloat(i / 3.0);
        stamp.SetAsDateTime(Stamp(i));
        payload.SetAsString(row.payload);
        query.Post();
    }
    query.Close();
    Exec(query, "COMMIT TRANSACTION");
}

// An INSERT step ends with SQLITE_DONE, so that code passes as well as SQLITE_OK; any other code
// throws with the connection's message.
void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void InsertBare(const std::string& file) {
    std::remove(file.c_str());
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.c_str(), &db), db);
    Check(sqlite3_exec(db, kBackupTable, nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO bench_rows (id, num, stamp, payload) VALUES (?1, ?2, ?3, ?4)", -1,
                             &insert, nullptr),
          db);
    RowValues row;
    for (int i = 1; i <= kRows; ++i) {
        row.Fill(i);
        // The backup file holds date-times as text, so the bare path formats them too.
        const std::string stamp = FormatDateTimeText(Stamp(i));
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_double(insert, 2, i / 3.0);
        // SQLITE_STATIC means SQLite does not copy the bytes; stamp and row.payload stay unchanged
        // until the step below has run.
        sqlite3_bind_text(insert, 3, stamp.data(), static_cast<int>(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, row.payload.data(), static_cast<int>(row.payload.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert), db);
        // Reset lets the prepared statement run again; all four parameters are bound anew for the
        // next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) try {
    const std::string workDir = argc > 1 ? argv[1] : "/tmp";
    // The passwords go into shell commands, so they are quoted for the shell.
    const std::string pgPassword = ShellQuoted(Env("TUNOX_PG_PASSWORD"));
    const std::string myPassword = ShellQuoted(Env("TUNOX_MYSQL_PASSWORD"));
    const Server servers[] = {
        {"PostgreSQL", "postgresql-9", "PG",
         "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, num DOUBLE PRECISION, stamp TIMESTAMP(3), payload "
         "VARCHAR(1000))",
         "INSERT INTO bench_rows SELECT g, g / 3.0, timestamp '2024-01-01 08:00' + g * interval '997 ms', "
         "left(repeat(md5(g::text), 32), 960) FROM generate_series(1, 500000) g",
         "PGPASSWORD=" + pgPassword + " psql -X -q -h " + Env("TUNOX_PG_HOST") + " -p " + Env("TUNOX_PG_PORT") +
             " -U " + Env("TUNOX_PG_USER") + " -d " + Env("TUNOX_PG_DATABASE") +
             " -c 'COPY (SELECT * FROM bench_rows) TO STDOUT' > /dev/null"},
        {"MariaDB", "MariaDB-10", "MYSQL",
         "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, num DOUBLE, stamp DATETIME(3), payload VARCHAR(1000))",
         "INSERT INTO bench_rows SELECT seq, seq / 3e0, TIMESTAMP '2024-01-01 08:00:00' + INTERVAL seq * 997000 "
         "MICROSECOND, LEFT(REPEAT(MD5(seq), 32), 960) FROM seq_1_to_500000",
         "MYSQL_PWD=" + myPassword + " mariadb --no-defaults --quick --batch -h " + Env("TUNOX_MYSQL_HOST") + " -P " +
             Env("TUNOX_MYSQL_PORT") + " -u " + Env("TUNOX_MYSQL_USER") + " " + Env("TUNOX_MYSQL_DATABASE") +
             " -e 'SELECT * FROM bench_rows' > /dev/null"},
    };

    std::printf("Reading %d rows of about 1 KB (best of %d runs)\n", kRows, kRuns);
    for (const Server& server : servers) {
        MakeTable(server);
        long long bytes = 0;
        const double layer = Seconds([&] { bytes = ReadThroughLayer(server); });
        const double client = Seconds([&] { ReadThroughClient(server); });
        // A ratio above 1 means the layer took longer than the server's own client.
        std::printf("  %-10s  layer %6.2f s   own client %6.2f s   ratio %.2f   (%.0f MB of values)\n",
                    server.name.c_str(), layer, client, layer / client, bytes / 1e6);
    }

    // The process id in the name keeps concurrent runs apart; both insert paths reuse this path,
    // and the file is removed after timing.
    const std::string file = workDir + "/tunox_bench_" + std::to_string(getpid()) + ".sq3";
    std::printf("Inserting %d rows of about 1 KB into SQLite (best of %d runs)\n", kRows, kRuns);
    const double layer = Seconds([&] { InsertThroughLayer(file); });
    const double bare = Seconds([&] { InsertBare(file); });
    std::remove(file.c_str());
    std::printf("  Append/Post %6.2f s   bare prepared INSERT %6.2f s   ratio %.2f\n", layer, bare, layer / bare);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    return 1;
}
