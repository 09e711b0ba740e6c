#pragma once
// SQLite's default file system layer (VFS) with one difference: the path
// of a database file that begins with "/" is taken exactly as given. The
// default layer turns every path into the file's full path with its links
// resolved, and names no file whose full path is longer than its limit
// (512 bytes on Unix); a file in a folder that the process holds open can
// then still be named through that folder ("/proc/self/fd/<fd>/<name>"),
// a short path that the kernel resolves and that SQLite must not. SQLite
// names the file's journal, WAL and shared-memory files by adding to the
// path, so they lie beside the file all the same.

#include <sqlite3.h>

#include "dbaccess/drivers/shared_library.h"

namespace tunox {

// Registered with the loaded SQLite library for as long as the object
// lives (not as the default). Not copyable or movable: SQLite keeps its
// address.
class SqliteVerbatimVfs {
public:
    explicit SqliteVerbatimVfs(const SharedLibrary& sqlite);
    ~SqliteVerbatimVfs();
    SqliteVerbatimVfs(const SqliteVerbatimVfs&) = delete;
    SqliteVerbatimVfs& operator=(const SqliteVerbatimVfs&) = delete;

    // The name to open a file with; null when the library has no default
    // layer to build on or would not register this one.
    const char* Name() const { return registered_ ? vfs_.vfs.zName : nullptr; }

private:
    // SQLite calls back with the address of `vfs`, the first member, which
    // leads to the layer built on.
    struct Layer {
        sqlite3_vfs vfs;
        sqlite3_vfs* base;
    };
    static int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out);

    Layer vfs_{};
    bool registered_ = false;
    decltype(&::sqlite3_vfs_unregister) unregister_ = nullptr;
};

}  // namespace tunox
