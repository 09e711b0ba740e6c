#pragma once
// A minimal FreeTDS DB-Library client for the tests of the TDS test
// server: libsybdb.so.5 is loaded with dlopen (as the application loads
// it), a batch is run and its results collected as raw bytes, so the
// tests see exactly what the real client library makes of the server's
// answers. Test code only; the application has its own driver.

#include <sybdb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tunox::test::dblib {

// A message from the server (number > 0, its severity) or from the
// client library itself (its DB-Library error number, 20000 and up).
struct DbMessage {
    int number = 0;
    int severity = 0;
    std::string text;
};

struct DbValue {
    bool is_null = true;
    std::string bytes;  // the value as dbdata() holds it, in the client's form
};

struct DbResultSet {
    std::vector<std::string> names;
    std::vector<int> types;    // dbcoltype()
    std::vector<int> lengths;  // dbcollen()
    std::vector<std::vector<DbValue>> rows;
    long count = -1;  // DBCOUNT() after the last row
};

struct DbBatchResult {
    std::vector<DbResultSet> sets;
    bool ok = true;  // false when dbsqlexec, dbresults or dbnextrow failed
    std::vector<DbMessage> messages;
    std::string MessageText() const;  // all messages, one per line
};

struct DbLoginSettings {
    std::string server;  // "host:port"
    std::string user;
    std::string password;
    std::string database;
    int tds_version = DBVERSION_74;
    long packet_size = 0;  // 0: the library's default (4096)
};

// One open DBPROCESS. The constructor logs in and throws
// std::runtime_error with the messages collected when it cannot; the
// destructor closes the connection. Not copyable; one thread at a time.
class DbConnection {
public:
    explicit DbConnection(const DbLoginSettings& settings);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Runs one batch and reads all its results. Never throws for a
    // failing statement: the outcome says so.
    DbBatchResult Run(const std::string& sql);
    // As Run, but throws std::runtime_error when the batch fails.
    std::vector<DbResultSet> Execute(const std::string& sql);

    // Sends a batch and reads its first result set's first `rows` rows,
    // leaving the rest unread (the server may still be sending); false
    // when the batch failed.
    bool StartReading(const std::string& sql, int rows, DbResultSet& read);
    // Cancels what is left of the batch (dbcancel: ATTENTION to the
    // server); returns dbcancel()'s result.
    int Cancel();

    int PacketSize();
    DBPROCESS* Handle() { return process_; }

private:
    bool ReadResults(DbBatchResult& result, int row_limit);

    DBPROCESS* process_ = nullptr;
    std::vector<DbMessage> messages_;
};

// Tries to log in; returns the messages (empty `failed` = logged in).
struct DbLoginAttempt {
    bool logged_in = false;
    std::vector<DbMessage> messages;
};
DbLoginAttempt TryLogin(const DbLoginSettings& settings);

// Version text of the loaded library (dbversion()), e.g. "freetds v1.3.17".
std::string DbLibraryVersion();

}  // namespace tunox::test::dblib
