#pragma once
// The one way a driver gets its client library's functions.
//
// Every driver shares one loaded API per library file among all its
// connections. MySQL's and DB-Library's clients must: their process-wide
// set-up (mysql_server_init, dbinit) may run only once while any
// connection lives, and its tear-down only after the last one. SQLite and
// libpq need no such set-up, but sharing costs them nothing and spares a
// second connection (the backup file beside its source) a second load.
// The API goes, and its library is unloaded, with the last connection.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dbaccess/driver_kind.h"
#include "dbaccess/drivers/shared_library.h"

namespace tunox {

// `Api` is built from the loaded library (`Api(std::unique_ptr<SharedLibrary>)`).
template <typename Api>
std::shared_ptr<const Api> AcquireClientApi(const std::string& libraryLocation, DriverKind driver) {
    // Keyed by the loader's handle: two names of one file are one library.
    // The source and the backup connection may open on different threads.
    static std::mutex guard;
    static std::map<void*, std::weak_ptr<const Api>> loaded;
    auto library = LoadClientLibrary(libraryLocation, driver);
    const std::lock_guard lock(guard);
    void* handle = library->Handle();
    if (auto existing = loaded[handle].lock()) return existing;
    auto api = std::make_shared<const Api>(std::move(library));
    loaded[handle] = api;
    return api;
}

}  // namespace tunox
