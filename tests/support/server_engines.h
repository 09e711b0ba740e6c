#pragma once
// The server engines that the integration tests run against, with the
// column types each spells differently.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/server_login.h"

namespace tunox::test {

struct ServerEngine {
    std::string name;       // test name suffix
    std::string protocol;   // as the backup engine names it
    std::string envPrefix;  // TUNOX_<prefix>_HOST ...
    std::string codepage;   // as the protocol set-up gives it
    std::string autoId;     // an automatically numbered primary key
    std::string doubleType;
    std::string memoType;
    std::string blobType;
    std::string dateTimeType;  // with milliseconds
    std::string quote;         // identifier quote
    bool keepsNegativeZero;    // MariaDB stores -0.0 as 0, whatever the client sends
};

inline std::vector<ServerEngine> ServerEngines() {
    return {
        {"PostgreSQL", "postgresql-9", "PG", "UTF8", "SERIAL PRIMARY KEY", "DOUBLE PRECISION", "TEXT", "BYTEA",
         "TIMESTAMP(3)", "\"", true},
        {"MariaDB", "MariaDB-10", "MYSQL", "utf8", "INTEGER AUTO_INCREMENT PRIMARY KEY", "DOUBLE", "LONGTEXT",
         "LONGBLOB", "DATETIME(3)", "`", false},
    };
}

// Test names show the engine's name, not the bytes of the struct.
inline void PrintTo(const ServerEngine& engine, std::ostream* os) { *os << engine.name; }

// A name prefix of the running test's own: tests run in parallel on one server.
inline std::string TestTablePrefix() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::size_t hash = std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
    return "k" + std::to_string(hash % 1000000) + "_";
}

inline void ConnectTo(TZConnection& connection, const ServerEngine& engine) {
    Configure(connection, engine.protocol, LoginFromEnvironment(engine.envPrefix));
    connection.ClientCodepage = engine.codepage;
    connection.Connect();
}

}  // namespace tunox::test
