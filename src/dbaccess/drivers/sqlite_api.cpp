/*
 * Resolves each function pointer of SqliteApi from the loaded library, then builds the verbatim
 * VFS from that same library. Construction throws EDatabaseError at the first required symbol the
 * library lacks. The struct takes ownership of the library that the pointers point into.
 */
#include "dbaccess/drivers/sqlite_api.h"

namespace tunox {

SqliteApi::SqliteApi(std::unique_ptr<SharedLibrary> loaded) : library(std::move(loaded)) {
    // Read through the member, because the parameter was moved from in the initializer list.
    const SharedLibrary& l = *library;
    l.Load(open_v2, "sqlite3_open_v2");
    l.Load(close_v2, "sqlite3_close_v2");
    l.Load(errmsg, "sqlite3_errmsg");
    l.Load(extended_errcode, "sqlite3_extended_errcode");
    l.Load(db_filename, "sqlite3_db_filename");
    // The one optional lookup: with a library that lacks it, the pointer stays null and error
    // messages go without the system's reason.
    l.LoadOptional(system_errno, "sqlite3_system_errno");
    l.Load(prepare_v2, "sqlite3_prepare_v2");
    l.Load(finalize, "sqlite3_finalize");
    l.Load(reset, "sqlite3_reset");
    l.Load(step, "sqlite3_step");
    l.Load(changes, "sqlite3_changes");
    l.Load(bind_parameter_count, "sqlite3_bind_parameter_count");
    l.Load(bind_parameter_name, "sqlite3_bind_parameter_name");
    l.Load(bind_null, "sqlite3_bind_null");
    l.Load(bind_int64, "sqlite3_bind_int64");
    l.Load(bind_double, "sqlite3_bind_double");
    l.Load(bind_text, "sqlite3_bind_text");
    l.Load(bind_blob64, "sqlite3_bind_blob64");
    l.Load(column_count, "sqlite3_column_count");
    l.Load(column_name, "sqlite3_column_name");
    l.Load(column_decltype, "sqlite3_column_decltype");
    l.Load(column_type, "sqlite3_column_type");
    l.Load(column_int64, "sqlite3_column_int64");
    l.Load(column_double, "sqlite3_column_double");
    l.Load(column_text, "sqlite3_column_text");
    l.Load(column_blob, "sqlite3_column_blob");
    l.Load(column_bytes, "sqlite3_column_bytes");
    l.Load(busy_handler, "sqlite3_busy_handler");
    l.Load(progress_handler, "sqlite3_progress_handler");
    l.Load(backup_init, "sqlite3_backup_init");
    l.Load(backup_step, "sqlite3_backup_step");
    l.Load(backup_finish, "sqlite3_backup_finish");
    l.Load(vfs_find, "sqlite3_vfs_find");
    verbatimVfs = std::make_unique<SqliteVerbatimVfs>(l);
}

}  // namespace tunox
