#pragma once
// The functions of the MySQL/MariaDB client library that the driver calls,
// looked up once when the library is loaded. The types come from MariaDB
// Connector/C's official header; libmysqlclient shares the layouts used
// here (MYSQL_BIND, MYSQL_FIELD), and its longer MYSQL_TIME is given room.

#include <mysql.h>

#include <memory>
#include <string>

#include "dbaccess/drivers/shared_library.h"

namespace tunox {

// Initialises the client library when loaded and ends it when the last
// user goes: libmariadb keeps process-wide state (TLS library, character
// sets) that only mysql_server_end releases. Shared through AcquireClientApi.
struct MysqlApi {
    explicit MysqlApi(std::unique_ptr<SharedLibrary> loaded);
    ~MysqlApi();
    MysqlApi(const MysqlApi&) = delete;
    MysqlApi& operator=(const MysqlApi&) = delete;

    std::unique_ptr<SharedLibrary> library;
    decltype(&::mysql_server_init) server_init;
    decltype(&::mysql_server_end) server_end;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_ssl_set) ssl_set = nullptr;  // missing in the newest libmysqlclient
    // MariaDB Connector/C's alone: marks the library that reads the later
    // options (TLS enforcement and verification) under the numbers of the
    // header; libmysqlclient's newer versions number them otherwise.
    decltype(&::mysql_optionsv) optionsv = nullptr;
    decltype(&::mysql_real_connect) real_connect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errnum;
    decltype(&::mysql_real_query) real_query;
    decltype(&::mysql_real_escape_string) real_escape_string;
    decltype(&::mysql_affected_rows) affected_rows;
    decltype(&::mysql_store_result) store_result;
    decltype(&::mysql_free_result) free_result;
    decltype(&::mysql_next_result) next_result;
    decltype(&::mysql_num_fields) num_fields;
    decltype(&::mysql_fetch_fields) fetch_fields;
    decltype(&::mysql_stmt_init) stmt_init;
    decltype(&::mysql_stmt_prepare) stmt_prepare;
    decltype(&::mysql_stmt_param_count) stmt_param_count;
    decltype(&::mysql_stmt_bind_param) stmt_bind_param;
    decltype(&::mysql_stmt_execute) stmt_execute;
    decltype(&::mysql_stmt_affected_rows) stmt_affected_rows;
    decltype(&::mysql_stmt_result_metadata) stmt_result_metadata;
    decltype(&::mysql_stmt_bind_result) stmt_bind_result;
    decltype(&::mysql_stmt_fetch) stmt_fetch;
    decltype(&::mysql_stmt_fetch_column) stmt_fetch_column;
    decltype(&::mysql_stmt_free_result) stmt_free_result;
    decltype(&::mysql_stmt_close) stmt_close;
    decltype(&::mysql_stmt_error) stmt_error;
    decltype(&::mysql_stmt_errno) stmt_errno;
    decltype(&::mysql_get_server_info) get_server_info;
    decltype(&::mysql_thread_id) thread_id;
};

}  // namespace tunox
