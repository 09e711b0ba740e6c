/*
 * Writes the usage text to the given stream, with the build revision and the database schema
 * version whose third part is masked.
 */
#include "app/help_text.h"

#include "app/version_stamp.h"
#include "database/db_version.h"

namespace tunox {

namespace {
// The version with its third dot-separated part shown as "xxxxx".
std::string ShownVersion(std::string_view version) {
    std::string shown;
    int part = 1;
    for (std::size_t start = 0;; ++part) {
        const std::size_t dot = version.find('.', start);
        if (part > 1) shown += '.';
        shown += part == 3 ? std::string_view("xxxxx") : version.substr(start, dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return shown;
}
}  // namespace

void WriteHelp(std::ostream& out) {
    // The version line shows DbVersion, the schema that can be backed up, passed through
    // ShownVersion so its third part is hidden.
    out << "Tunox Backup V4.3.25910  SVN:" << BuildRevision << '\n'
        << "Backs up the Tunox parts-inventory database into an SQLite file.\n"
        << " can make a backup from database with version: " << ShownVersion(DbVersion) << '\n'
        << " -h, -?, -help            show this help\n"
        << " -i, -ini [path/file]     ini file to use\n"
        << " -b, -backup [path/file]  backup file name\n"
        << " -v, -verbose             display more informations\n"
        << " -c, -count [count]       hold the [count] newest files in the folder\n";
}

}  // namespace tunox
