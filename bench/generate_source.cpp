// Fills a source database of the application's schema on a PostgreSQL or
// MariaDB server for the backup benchmark. The schema is built by the
// program's own schema builder in the server's dialect (with the version
// row that the backup checks); the rows follow from --rows, --photo-mb and
// --seed alone. A database that already holds this scale and seed is left
// as it is, so repeated benchmark runs load it once.
//
//   tunox_bench_generate --server postgresql|mariadb --host H --port P
//       --user U --admin-database D --database NAME
//       [--rows N] [--photo-mb M] [--seed S] [--force]
//   tunox_bench_generate --list-tables     the tables, one per line
// The password is read from TUNOX_BENCH_PASSWORD, so that it never shows
// on a command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "database/db_types.h"
#include "database/module_state.h"
#include "database/schema/schema_builder.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "generator/row_plan.h"
#include "generator/schema_model.h"
#include "generator/table_filler.h"

using namespace tunox;
using namespace tunox::bench;

namespace {

constexpr const char* kMarkerName = "TunoxBench";

struct Options {
    std::string server, host, user, password, adminDatabase, database;
    int port = 0;
    std::int64_t rows = 1'000'000;
    std::int64_t photoMegabytes = 500;
    std::uint64_t seed = 1;
    bool force = false;
};

[[noreturn]] void Usage(const std::string& problem) {
    throw std::runtime_error(problem +
                             "\nusage: tunox_bench_generate --server postgresql|mariadb --host H --port P --user U "
                             "--admin-database D --database NAME [--rows N] [--photo-mb M] [--seed S] [--force]");
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    std::map<std::string, std::string*> texts = {{"--server", &options.server},
                                                 {"--host", &options.host},
                                                 {"--user", &options.user},
                                                 {"--admin-database", &options.adminDatabase},
                                                 {"--database", &options.database}};
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--force") {
            options.force = true;
            continue;
        }
        if (i + 1 >= argc) Usage("missing value of " + name);
        const std::string value = argv[++i];
        if (auto found = texts.find(name); found != texts.end())
            *found->second = value;
        else if (name == "--port")
            options.port = std::stoi(value);
        else if (name == "--rows")
            options.rows = std::stoll(value);
        else if (name == "--photo-mb")
            options.photoMegabytes = std::stoll(value);
        else if (name == "--seed")
            options.seed = std::stoull(value);
        else
            Usage("unknown option " + name);
    }
    if (options.server != "postgresql" && options.server != "mariadb") Usage("--server must be postgresql or mariadb");
    if (options.host.empty() || options.port == 0 || options.user.empty() || options.adminDatabase.empty())
        Usage("--host, --port, --user and --admin-database are needed");
    // The name goes into CREATE DATABASE as it stands.
    if (options.database.empty() ||
        options.database.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        Usage("--database must be lower-case letters, digits and _");
    if (options.rows < 0 || options.photoMegabytes < 0) Usage("--rows and --photo-mb must not be negative");
    if (const char* password = std::getenv("TUNOX_BENCH_PASSWORD")) options.password = password;
    return options;
}

bool IsPostgreSQL(const Options& options) { return options.server == "postgresql"; }

void ConnectTo(TZConnection& connection, const Options& options, const std::string& database) {
    connection.Protocol = IsPostgreSQL(options) ? "postgresql-9" : "MariaDB-10";
    connection.HostName = options.host;
    connection.Port = options.port;
    connection.User = options.user;
    connection.Password = options.password;
    connection.Database = database;
    connection.ClientCodepage = "UTF8";
    connection.Connect();
}

std::string ScaleText(const Options& options) {
    return "rows=" + std::to_string(options.rows) + " photo-mb=" + std::to_string(options.photoMegabytes) +
           " seed=" + std::to_string(options.seed);
}

// True when the database exists and its marker row names this scale.
bool AlreadyGenerated(const Options& options) {
    try {
        TZConnection connection;
        ConnectTo(connection, options, options.database);
        TZQuery query(&connection);
        query.SQL.Add("SELECT ValText FROM param WHERE ParName = :N");
        query.ParamByName("N").SetAsString(kMarkerName);
        query.Open();
        return !query.IsEmpty() && query.Fields(0).AsString() == ScaleText(options);
    } catch (const std::exception&) {
        return false;  // no such database, or an unfinished one
    }
}

void RecreateDatabase(const Options& options) {
    TZConnection connection;
    ConnectTo(connection, options, options.adminDatabase);
    TZQuery query(&connection);
    Exec(query, "DROP DATABASE IF EXISTS " + options.database);
    Exec(query, IsPostgreSQL(options)
                    ? "CREATE DATABASE " + options.database + " ENCODING 'UTF8' TEMPLATE template0"
                    : "CREATE DATABASE " + options.database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
}

std::int64_t NextId(TZQuery& query, const std::string& table) {
    query.SQL.Clear();
    query.SQL.Add("SELECT MAX(ID) FROM " + table);
    query.Open();
    const std::int64_t last = query.Fields(0).IsNull() ? 0 : query.Fields(0).AsLargeInt();
    query.Close();
    return last + 1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Generate(const Options& options) {
    const auto start = std::chrono::steady_clock::now();
    RecreateDatabase(options);

    DatabaseModule module;  // the table catalogue that the schema builder walks
    TZConnection connection;
    ConnectTo(connection, options, options.database);
    TZQuery query(&connection);
    const TDbType dbType = IsPostgreSQL(options) ? dbtPostgreSQL : dbtMySQL;
    CreateTables(query, dbType);
    query.Close();
    std::printf("  schema built in %.1f s\n", SecondsSince(start));

    const Dialect dialect = IsPostgreSQL(options) ? Dialect::PostgreSQL : Dialect::MySQL;
    if (dialect == Dialect::MySQL) {
        // Loading only: the generated references are valid by construction.
        Exec(query, "SET FOREIGN_KEY_CHECKS = 0");
        Exec(query, "SET UNIQUE_CHECKS = 0");
    }
    const std::vector<TableModel> tables = ApplicationTables(HasMp3Table);
    const RowPlan plan = PlanRows(tables, options.rows, options.photoMegabytes, options.seed);
    std::int64_t rows = 0, bytes = 0;
    for (const TableModel* table : FillOrder(tables)) {
        const std::int64_t firstId = NextId(query, table->name);
        Exec(query, dialect == Dialect::MySQL ? "START TRANSACTION" : "BEGIN");
        const FillResult result = FillTable(query, dialect, *table, plan, options.seed, firstId);
        Exec(query, "COMMIT");
        rows += result.rows;
        bytes += result.statementBytes;
        std::printf("  %-16s %9lld rows  %6.1f s\n", table->name.c_str(), static_cast<long long>(result.rows),
                    SecondsSince(start));
        std::fflush(stdout);
    }
    if (dialect == Dialect::PostgreSQL) {
        // Explicit IDs leave the ID sequences behind; new rows (the backup's
        // status record) must not collide with them.
        for (const TableModel& table : tables)
            Exec(query, "SELECT setval(pg_get_serial_sequence('" + table.name + "', 'id'), MAX(id)) FROM " +
                            table.name + " HAVING MAX(id) IS NOT NULL");
    }
    Exec(query, "INSERT INTO param (ParNr, ParName, ValText) VALUES (9000, '" + std::string(kMarkerName) + "', '" +
                    ScaleText(options) + "')");
    if (dialect == Dialect::PostgreSQL) {
        // Sets the hint bits now, so that the first timed read does not write.
        Exec(query, "VACUUM (FREEZE, ANALYZE)");
    }
    std::printf("generated %s: %lld rows, %lld photos, %.0f MB of INSERT text, in %.1f s\n", options.database.c_str(),
                static_cast<long long>(rows + 1), static_cast<long long>(plan.photoSizes.size()), bytes / 1e6,
                SecondsSince(start));
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc == 2 && std::string(argv[1]) == "--list-tables") {
        // The tables of a generated source, for the clients that read them all.
        for (const TableModel& table : ApplicationTables(false)) std::printf("%s\n", table.name.c_str());
        return 0;
    }
    const Options options = ParseOptions(argc, argv);
    if (!options.force && AlreadyGenerated(options)) {
        std::printf("%s on %s already holds %s\n", options.database.c_str(), options.server.c_str(),
                    ScaleText(options).c_str());
        return 0;
    }
    Generate(options);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "tunox_bench_generate: %s\n", error.what());
    return 1;
}
