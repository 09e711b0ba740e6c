#pragma once
// Finishes a connection's settings before it connects: the connection
// string of an OLE DB protocol from the INI template, a client library that
// this machine can load for SQLite and MySQL/MariaDB when none was
// configured, and "localhost" for an SQLite connection without a host name.

#include <functional>
#include <string>

#include "dbaccess/connection.h"

namespace tunox {

// Answers whether a client library of the given name can be loaded.
using LibraryProbe = std::function<bool(const std::string& name)>;

// Uses CanLoadLibrary to probe candidate libraries.
void PrepareConnection(TZConnection& connection);
// The same with the probe given, so that tests decide which libraries "exist".
void PrepareConnection(TZConnection& connection, const LibraryProbe& canLoad);

}  // namespace tunox
