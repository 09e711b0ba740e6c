#pragma once
// The functions of libsqlite3 that the SQLite driver calls, looked up once
// when the library is loaded. The types come from the official header.

#include <sqlite3.h>

#include <memory>
#include <string>

#include "dbaccess/drivers/shared_library.h"
#include "dbaccess/drivers/sqlite_verbatim_vfs.h"

namespace tunox {

struct SqliteApi {
    explicit SqliteApi(std::unique_ptr<SharedLibrary> loaded);

    std::unique_ptr<SharedLibrary> library;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_extended_errcode) extended_errcode;
    decltype(&::sqlite3_db_filename) db_filename;
    // Null in libraries older than 3.22, which do not report it.
    decltype(&::sqlite3_system_errno) system_errno = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_changes) changes;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count;
    decltype(&::sqlite3_bind_parameter_name) bind_parameter_name;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_blob64) bind_blob64;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_name) column_name;
    decltype(&::sqlite3_column_decltype) column_decltype;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_double) column_double;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_blob) column_blob;
    decltype(&::sqlite3_column_bytes) column_bytes;
    // For a consistent copy of a whole database file and for stopping a
    // statement when the run is interrupted.
    decltype(&::sqlite3_busy_handler) busy_handler;
    decltype(&::sqlite3_progress_handler) progress_handler;
    decltype(&::sqlite3_backup_init) backup_init;
    decltype(&::sqlite3_backup_step) backup_step;
    decltype(&::sqlite3_backup_finish) backup_finish;
    // For naming a database file so that SQLite opens that file (see
    // sqlite_file_name.h).
    decltype(&::sqlite3_vfs_find) vfs_find;
    std::unique_ptr<SqliteVerbatimVfs> verbatimVfs;
};

}  // namespace tunox
