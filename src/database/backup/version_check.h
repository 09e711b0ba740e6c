#pragma once
// The schema-version check of a backup: the source must carry the version
// that this program was built for, compared on its first two parts.

#include <string_view>

#include "dbaccess/query.h"
#include "util/string_list.h"

namespace tunox {

// The line that follows each connection and version error of a backup run.
inline constexpr const char* CheckConnectionLine =
    " Check the connection with Tunox and use the same INI file for backup.";

// Compares the source's version text with `programVersion`. True when
// accepted; otherwise the error lines are added to `lines`.
bool CheckVersionText(std::string_view sourceVersion, std::string_view programVersion, TStringList& lines);

// Reads the version row (param row 1) through `sourceQuery` and checks it
// against DbVersion. True when accepted; otherwise the error lines are added
// to `lines`. Leaves the query closed.
bool CheckSourceVersion(TZQuery& sourceQuery, TStringList& lines);

}  // namespace tunox
