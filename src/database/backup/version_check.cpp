/*
 * Checks that the source database's schema version agrees with the program's on the major and
 * minor parts. The version is read from param row 1 and added to the caller's list as error lines
 * when it does not agree. CheckSourceVersion reads the text and passes it to CheckVersionText,
 * which splits both versions on dots.
 */
#include "database/backup/version_check.h"

#include <string>
#include <vector>

#include "database/db_version.h"
#include "util/delimited_text.h"

namespace tunox {

namespace {
// Keeps only the first two parts, so "4.3.1" gives "4.3" for the error line.
std::string FirstTwoParts(std::vector<std::string> parts) {
    parts.resize(2);
    return JoinDelimitedText(parts, '.');
}
}  // namespace

bool CheckVersionText(std::string_view sourceVersion, std::string_view programVersion, TStringList& lines) {
    const std::vector<std::string> source = SplitDelimitedText(sourceVersion, '.');
    // The source version must have exactly three parts, but the program's version needs only two.
    if (source.size() != 3) {
        lines.Add("Error: wrong database version!");
        lines.Add(CheckConnectionLine);
        return false;
    }
    const std::vector<std::string> program = SplitDelimitedText(programVersion, '.');
    // The third part is the build; only major and minor must agree.
    if (program.size() >= 2 && source[0] == program[0] && source[1] == program[1]) return true;
    lines.Add("Error: this database cannot backup with this TunoxBackup program!");
    lines.Add(" database version: " + FirstTwoParts(source) + " <> TunoxBackup version " + FirstTwoParts(program));
    lines.Add(" please update this program \"TunoxBackup\".");
    return false;
}

bool CheckSourceVersion(TZQuery& sourceQuery, TStringList& lines) {
    sourceQuery.Close();
    SetFirstLine(sourceQuery, "SELECT * FROM param WHERE ParNr=1");
    sourceQuery.Open();
    if (sourceQuery.IsEmpty()) {
        sourceQuery.Close();
        lines.Add("Error: cannot read the database version!");
        lines.Add(CheckConnectionLine);
        return false;
    }
    const std::string version = sourceQuery.FieldByName("ValText").AsString();
    sourceQuery.Close();
    return CheckVersionText(version, DbVersion, lines);
}

}  // namespace tunox
