/*
 * Resolves the client library's entry points into function pointers, then initialises the library
 * once those are in place; the destructor ends it. Required entries go through Load, while ssl_set
 * and optionsv go through LoadOptional and start as null, so either may stay null.
 */
#include "dbaccess/drivers/mysql_api.h"

#include "dbaccess/database_error.h"

namespace tunox {

MysqlApi::MysqlApi(std::unique_ptr<SharedLibrary> loaded) : library(std::move(loaded)) {
    const SharedLibrary& l = *library;
    l.Load(server_init, "mysql_server_init");
    l.Load(server_end, "mysql_server_end");
    l.Load(init, "mysql_init");
    l.Load(options, "mysql_options");
    l.LoadOptional(ssl_set, "mysql_ssl_set");
    l.LoadOptional(optionsv, "mysql_optionsv");
    l.Load(real_connect, "mysql_real_connect");
    l.Load(close, "mysql_close");
    l.Load(error, "mysql_error");
    l.Load(errnum, "mysql_errno");
    l.Load(real_query, "mysql_real_query");
    l.Load(real_escape_string, "mysql_real_escape_string");
    l.Load(affected_rows, "mysql_affected_rows");
    l.Load(store_result, "mysql_store_result");
    l.Load(free_result, "mysql_free_result");
    l.Load(next_result, "mysql_next_result");
    l.Load(num_fields, "mysql_num_fields");
    l.Load(fetch_fields, "mysql_fetch_fields");
    l.Load(stmt_init, "mysql_stmt_init");
    l.Load(stmt_prepare, "mysql_stmt_prepare");
    l.Load(stmt_param_count, "mysql_stmt_param_count");
    l.Load(stmt_bind_param, "mysql_stmt_bind_param");
    l.Load(stmt_execute, "mysql_stmt_execute");
    l.Load(stmt_affected_rows, "mysql_stmt_affected_rows");
    l.Load(stmt_result_metadata, "mysql_stmt_result_metadata");
    l.Load(stmt_bind_result, "mysql_stmt_bind_result");
    l.Load(stmt_fetch, "mysql_stmt_fetch");
    l.Load(stmt_fetch_column, "mysql_stmt_fetch_column");
    l.Load(stmt_free_result, "mysql_stmt_free_result");
    l.Load(stmt_close, "mysql_stmt_close");
    l.Load(stmt_error, "mysql_stmt_error");
    l.Load(stmt_errno, "mysql_stmt_errno");
    l.Load(get_server_info, "mysql_get_server_info");
    l.Load(thread_id, "mysql_thread_id");
    // Runs only after every lookup, since server_init is itself a loaded pointer. A throw here
    // skips the destructor, so server_end is not called for a library that failed to start, while
    // the library member is still released.
    if (server_init(0, nullptr, nullptr) != 0)
        throw EDatabaseError("The client library \"" + library->File() + "\" could not be initialised");
}

// The body runs before the library member is destroyed, so server_end still points into loaded
// code.
MysqlApi::~MysqlApi() { server_end(); }

}  // namespace tunox
