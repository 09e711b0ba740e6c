/*
 * Builds the verbatim layer as a copy of SQLite's default VFS with only its name, list link and
 * full-path step replaced, and registers it with the loaded library. The find, register and
 * unregister entry points are loaded from the shared library rather than linked. The destructor
 * unregisters the layer only if registration succeeded.
 */
#include "dbaccess/drivers/sqlite_verbatim_vfs.h"

#include <cstring>
#include <type_traits>

namespace tunox {

static_assert(std::is_standard_layout_v<sqlite3_vfs>);

SqliteVerbatimVfs::SqliteVerbatimVfs(const SharedLibrary& sqlite) {
    decltype(&::sqlite3_vfs_find) find = nullptr;
    decltype(&::sqlite3_vfs_register) enroll = nullptr;
    sqlite.Load(find, "sqlite3_vfs_find");
    sqlite.Load(enroll, "sqlite3_vfs_register");
    sqlite.Load(unregister_, "sqlite3_vfs_unregister");
    sqlite3_vfs* base = find(nullptr);
    if (base == nullptr) return;
    // Copying the whole default struct keeps all its file operations and its file-object size, so
    // only path naming differs.
    vfs_.vfs = *base;
    vfs_.vfs.pNext = nullptr;
    vfs_.vfs.zName = "tunox-verbatim";
    vfs_.vfs.xFullPathname = FullPathname;
    vfs_.base = base;
    registered_ = enroll(&vfs_.vfs, 0) == SQLITE_OK;
}

SqliteVerbatimVfs::~SqliteVerbatimVfs() {
    if (registered_) unregister_(&vfs_.vfs);
}

int SqliteVerbatimVfs::FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    // The cast holds because `vfs` is the first member of the standard-layout Layer that SQLite
    // was given.
    sqlite3_vfs* base = reinterpret_cast<Layer*>(vfs)->base;
    // Relative names still go through the default layer, which turns them into full paths.
    if (name[0] != '/') return base->xFullPathname(base, name, size, out);
    const std::size_t length = std::strlen(name);
    // Room is needed for the terminating zero: with size 512, a 511-byte name fits and a 512-byte
    // one fails.
    if (length >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

}  // namespace tunox
