#pragma once
// The text by which a database file is given to sqlite3_open_v2, so that
// SQLite opens the file that the path names and no other:
//
// - A relative path is given with "./" in front. A library built to take
//   URI file names (Debian's is, whatever the flags of the open) reads a
//   text that begins with "file:" as a URI: "file:data/x.sq3", a file in
//   the folder "file:data", would open "data/x.sq3".
// - A path that SQLite's default file system layer cannot name (its full
//   path, with room for the "-journal" that SQLite adds, is longer than
//   SQLite's limit of 512 bytes) is given through its folder, opened here
//   and held for as long as this object lives, as
//   "/proc/self/fd/<fd>/<name>" with SqliteVerbatimVfs. The links in the
//   path of an existing file are resolved first, as SQLite would, so that
//   its journal, WAL and shared-memory files lie beside the file itself.
//
// Where the folder cannot be held (no /proc), the path is given as it is,
// and SQLite says that it cannot open it.

#include <string>

#include "dbaccess/drivers/sqlite_api.h"
#include "util/file_descriptor.h"

namespace tunox {

class SqliteFileName {
public:
    // `path` as the file system takes it; empty stays empty (SQLite's
    // private temporary database). Never throws for a path it cannot name.
    SqliteFileName(const SqliteApi& api, const std::string& path);
    SqliteFileName(const SqliteFileName&) = delete;
    SqliteFileName& operator=(const SqliteFileName&) = delete;

    // The arguments for sqlite3_open_v2: the file name and the VFS (null:
    // SQLite's default one).
    const char* Text() const { return text_.c_str(); }
    const char* Vfs() const { return vfs_; }

private:
    void NameThroughFolder(const SqliteApi& api, const std::string& path);

    std::string text_;
    const char* vfs_ = nullptr;
    FileDescriptor folder_;
};

// For messages: the path of a file as SQLite names it (sqlite3_db_filename),
// a name given through a held folder told by that folder's own path.
std::string ShownSqliteFileName(const std::string& sqliteName);

}  // namespace tunox
